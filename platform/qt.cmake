# The Qt Widgets front-end: the dialog model rendered as real windows.
find_package(Qt6 REQUIRED COMPONENTS Widgets Charts Svg)

# Paths from this file's own directory, wherever it is included from.
set(platform_qt_dir ${CMAKE_CURRENT_LIST_DIR}/ui/qt)
add_library(platform_qt STATIC
  ${platform_qt_dir}/chart_labels.cpp
  ${platform_qt_dir}/chart_picture.cpp
  ${platform_qt_dir}/chart_labels.h
  ${platform_qt_dir}/chart_view.cpp
  ${platform_qt_dir}/chart_view.h
  ${platform_qt_dir}/classic_look.cpp
  ${platform_qt_dir}/classic_look.h
  ${platform_qt_dir}/colon_alignment.cpp
  ${platform_qt_dir}/colon_alignment.h
  ${platform_qt_dir}/control.h
  ${platform_qt_dir}/control_factory.cpp
  ${platform_qt_dir}/control_factory.h
  ${platform_qt_dir}/control_input.cpp
  ${platform_qt_dir}/control_sync.cpp
  ${platform_qt_dir}/control_sync.h
  ${platform_qt_dir}/dialog_window.cpp
  ${platform_qt_dir}/dialog_window.h
  ${platform_qt_dir}/dlu.cpp
  ${platform_qt_dir}/dlu.h
  ${platform_qt_dir}/file_chooser.cpp
  ${platform_qt_dir}/fonts.cpp
  ${platform_qt_dir}/fonts.h
  ${platform_qt_dir}/front_end_impl.h
  ${platform_qt_dir}/group_box.cpp
  ${platform_qt_dir}/group_box.h
  ${platform_qt_dir}/menus.cpp
  ${platform_qt_dir}/menus.h
  ${platform_qt_dir}/message_box_qt.cpp
  ${platform_qt_dir}/message_box_qt.h
  ${platform_qt_dir}/picture_painter.cpp
  ${platform_qt_dir}/picture_painter.h
  ${platform_qt_dir}/qt_front_end.cpp
  ${platform_qt_dir}/results_list_model.cpp
  ${platform_qt_dir}/results_list_model.h
  ${platform_qt_dir}/screenshot.cpp
  ${platform_qt_dir}/text.cpp
  ${platform_qt_dir}/text.h
  ${platform_qt_dir}/text_window.cpp
  ${platform_qt_dir}/text_window.h
  ${platform_qt_dir}/window_events.cpp
  ${platform_qt_dir}/window_sync.cpp
  ${CMAKE_CURRENT_LIST_DIR}/include/platform/ui/qt_front_end.h
  ${CMAKE_CURRENT_LIST_DIR}/include/platform/ui/chart_picture.h
)
set_target_properties(platform_qt PROPERTIES AUTOMOC ON)
kelvo_header_prefix(platform_qt PRIVATE ui ${CMAKE_CURRENT_LIST_DIR}/ui)
# Pictures are written whole, as the platform writes its files.
target_include_directories(platform_qt PRIVATE ${CMAKE_BINARY_DIR}/header-prefixes/posix)
target_link_libraries(platform_qt PUBLIC platform PRIVATE Qt6::Widgets Qt6::Charts Qt6::Svg)
kelvo_warnings(platform_qt)
