# The message catalogs of the localised texts, built into App as resources.
qt_add_resources(App "message_catalogs"
  PREFIX "/kestrane/intl"
  BASE "${CMAKE_CURRENT_LIST_DIR}/intl"
  FILES
    "${CMAKE_CURRENT_LIST_DIR}/intl/messages_da.json"
    "${CMAKE_CURRENT_LIST_DIR}/intl/messages_de.json"
    "${CMAKE_CURRENT_LIST_DIR}/intl/messages_de-CH.json"
    "${CMAKE_CURRENT_LIST_DIR}/intl/messages_en.json"
    "${CMAKE_CURRENT_LIST_DIR}/intl/messages_es.json"
    "${CMAKE_CURRENT_LIST_DIR}/intl/messages_et.json"
    "${CMAKE_CURRENT_LIST_DIR}/intl/messages_fr.json"
    "${CMAKE_CURRENT_LIST_DIR}/intl/messages_it.json"
    "${CMAKE_CURRENT_LIST_DIR}/intl/messages_lv.json")

