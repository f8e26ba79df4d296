# Page 8's bezel colour settings: the model, its card bytes and the page that mirrors it.
cw_add_test(bezel_settings
  SOURCES compose/bezel_settings_test.cpp
  LIBS cwcore)

if(TARGET cwui)
  # The QApplication lives in main(), so it goes before Qt's own statics at exit.
  cw_add_test(bezel_page GUI TIMEOUT 60
    SOURCES reports/views/qt_test_main.cpp compose/bezel_page_test.cpp
    LIBS cwui Qt6::Test)
endif()
