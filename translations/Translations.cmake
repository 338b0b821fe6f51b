# The English translation, built into espcore (":/i18n/espconfig_en.qm"), so the window
# and the command line read the same one. The source strings are the Chinese texts in
# the code.
#   cmake --build BUILD --target update_translations   # lupdate: new texts into the .ts
# then translate every entry (Qt Linguist, or by hand); the test translations-complete
# fails while an entry is unfinished or a text of the code is missing from the file.
find_package(Qt6 REQUIRED COMPONENTS LinguistTools)

file(GLOB_RECURSE esp_translated_sources CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)
qt_add_translations(espcore
  TS_FILES ${PROJECT_SOURCE_DIR}/translations/espconfig_en.ts
  SOURCES ${esp_translated_sources}
  RESOURCE_PREFIX /i18n
  LUPDATE_OPTIONS -no-obsolete -locations none -source-language zh_CN -target-language en)

if(ESP_BUILD_TESTS)
  add_test(NAME translations-complete
           COMMAND ${PROJECT_SOURCE_DIR}/translations/check-complete $<TARGET_FILE:Qt6::lupdate>
                   ${PROJECT_SOURCE_DIR}/translations/espconfig_en.ts ${PROJECT_SOURCE_DIR}/src)
endif()
