# The application's images and documents, as resources under ":/assets/…".
qt_add_resources(App "application_assets"
  PREFIX "/"
  BASE "${CMAKE_CURRENT_LIST_DIR}/.."
  FILES
    "${CMAKE_CURRENT_LIST_DIR}/icon.png"
    "${CMAKE_CURRENT_LIST_DIR}/logo.png"
    "${CMAKE_CURRENT_LIST_DIR}/drawer_bg.png"
    "${CMAKE_CURRENT_LIST_DIR}/login/background.jpg"
    "${CMAKE_CURRENT_LIST_DIR}/login/kestrane_logo.png"
    "${CMAKE_CURRENT_LIST_DIR}/mac_appstore.png"
    "${CMAKE_CURRENT_LIST_DIR}/appstore.png"
    "${CMAKE_CURRENT_LIST_DIR}/playstore.png"
    "${CMAKE_CURRENT_LIST_DIR}/privacy.md"
    "${CMAKE_CURRENT_LIST_DIR}/terms.md")
