# The player plays through Qt Multimedia.
target_link_libraries(App PUBLIC Qt6::Multimedia)

# The player's images, as resources under ":/assets/…".
get_filename_component(player_logic_dir "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
qt_add_resources(App "player_assets"
  PREFIX "/"
  BASE "${player_logic_dir}"
  FILES
    "${player_logic_dir}/assets/baseline-skip-speech-l.png"
    "${player_logic_dir}/assets/baseline-skip-speech-r.png"
    "${player_logic_dir}/assets/waveform.png")
