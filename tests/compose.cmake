# Update-card composition: dataset and bezel files, the dataset's tree, lists and edits.
cw_add_test(compose_dataset
  SOURCES compose/dataset_reader_test.cpp compose/dataset_edit_test.cpp
  LIBS cwcore cardmaker_core)

if(CW_BUILD_GUI)
  cw_add_test(compose_window GUI
    SOURCES reports/views/qt_test_main.cpp compose/dataset_page_test.cpp
    LIBS cwui cardmaker_core Qt6::Test)
endif()

cw_add_test(compose_cli
  SOURCES compose/cli_dataset_test.cpp
  LIBS cardmaker_core)
add_dependencies(compose_cli cardwright-cli)
