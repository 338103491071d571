# The window (Qt 6 Widgets): library dlv_window, the program DownLoad_Varro.
add_library(dlv_window STATIC
  AboutDlg.cpp
  AppIcon.cpp
  DialogControls.cpp
  DialogTemplates.cpp
  DialogUnits.cpp
  DownLoad_Varro.cpp
  DownLoad_VarroDlg.cpp
  QtStart.cpp
  QtWindowPort.cpp
  TemplateDialog.cpp
  TextProgressCtrl.cpp
  VersionDlg.cpp
  WindowEvents.cpp
  ${PROJECT_SOURCE_DIR}/resource/DownLoad_Varro.qrc
)
set_target_properties(dlv_window PROPERTIES AUTOMOC ON AUTORCC ON)
target_include_directories(dlv_window PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(dlv_window PUBLIC Qt6::Widgets dlv_image dlv_link dlv_common)

add_executable(DownLoad_Varro DownLoad_VarroMain.cpp)
target_link_libraries(DownLoad_Varro PRIVATE dlv_window dlv_control)
