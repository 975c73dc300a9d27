# SPDX-License-Identifier: GPL-3.0-or-later

# The Qt windows: the main form, the tool windows and the program that shows them.
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets)

# Everything but main(), so that the tests build the same windows.
add_library(morvanta_windows STATIC
  calculation_runner.cpp
  calculation_runner.hpp
  engine_thread.cpp
  engine_thread.hpp
  form_font.cpp
  form_font.hpp
  form_layout.cpp
  form_layout.hpp
  gui.cpp
  gui.hpp
  icon.cpp
  icon.hpp
  icon_png.cpp
  main_window.cpp
  main_window.hpp
  press_button.hpp
  tool_window.cpp
  tool_window.hpp
)
set_target_properties(morvanta_windows PROPERTIES AUTOMOC ON)
target_compile_options(morvanta_windows PRIVATE -Wall -Wextra)
target_include_directories(morvanta_windows PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(morvanta_windows PUBLIC Qt6::Widgets morvanta_calc)

add_executable(morvanta main.cpp)
target_compile_options(morvanta PRIVATE -Wall -Wextra)
target_link_libraries(morvanta PRIVATE morvanta_windows)
install(TARGETS morvanta RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Menu entry and icons for desktop environments.
install(FILES ${PROJECT_SOURCE_DIR}/resources/morvanta.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/morvanta-22.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/22x22/apps RENAME morvanta.png)
install(FILES ${PROJECT_SOURCE_DIR}/resources/morvanta-48.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps RENAME morvanta.png)

# Draws the icon and writes its PNG files and ui/icon_png.cpp. Run by hand
# when the drawing changes: morvanta-make-icon <source dir>
add_executable(morvanta-make-icon EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/resources/make_icon.cpp)
target_link_libraries(morvanta-make-icon PRIVATE Qt6::Gui)
