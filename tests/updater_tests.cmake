# Tests of the update service (label "host").

add_executable(updater_tests
  updater_manifest_test.cpp
)
target_link_libraries(updater_tests PRIVATE sevaro_updater GTest::gtest_main)
gtest_discover_tests(updater_tests ${discovery} PROPERTIES LABELS host TIMEOUT 120)
