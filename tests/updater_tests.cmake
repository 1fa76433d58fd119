# Tests of the update service (label "host"). The end-to-end cases start the
# reference service with an updates folder and make keys with the minisign tool.

add_library(sevaro_updater_test_support STATIC updater_test_support.cpp)
target_include_directories(sevaro_updater_test_support PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
pkg_check_modules(UPDATER_TEST_ZLIB REQUIRED IMPORTED_TARGET zlib)
target_link_libraries(sevaro_updater_test_support PUBLIC sevaro_updater PkgConfig::UPDATER_TEST_ZLIB)

add_executable(updater_tests
  updater_install_test.cpp
  updater_manifest_test.cpp
  updater_minisign_test.cpp
  updater_package_test.cpp
)
target_link_libraries(updater_tests PRIVATE sevaro_linux_update sevaro_updater_test_support
                                            GTest::gtest_main)
gtest_discover_tests(updater_tests ${discovery} PROPERTIES LABELS host TIMEOUT 120)

if(TARGET sevaro_service_client)
  add_executable(updater_service_tests updater_service_test.cpp)
  target_link_libraries(updater_service_tests PRIVATE sevaro_linux_update
                        sevaro_updater_test_support sevaro_service_client GTest::gtest_main)
  add_dependencies(updater_service_tests sevaro-service)
  gtest_discover_tests(updater_service_tests ${discovery} PROPERTIES LABELS host TIMEOUT 120)
endif()

# Figures of scripts/bench/updater.
if(TARGET sevaro_service_client)
  add_executable(sevaro-updater-bench ${SEVARO_PROGRAM_SCOPE} bench/updater_bench.cpp)
  target_link_libraries(sevaro-updater-bench PRIVATE sevaro_linux_update
                        sevaro_updater_test_support sevaro_service_client)
  add_dependencies(sevaro-updater-bench sevaro-service)
  set_target_properties(sevaro-updater-bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                        "${CMAKE_CURRENT_BINARY_DIR}")
endif()

# A short replay of the fuzzers' corpora (scripts/fuzz runs the fuzzers themselves).
foreach(fuzzer manifest signature zip)
  add_executable(updater_fuzz_replay_${fuzzer}
    "${PROJECT_SOURCE_DIR}/scripts/fuzz/${fuzzer}_fuzzer.cpp"
    "${PROJECT_SOURCE_DIR}/scripts/fuzz/replay_main.cpp")
  target_link_libraries(updater_fuzz_replay_${fuzzer} PRIVATE sevaro_updater)
  add_test(NAME updater_fuzz_replay_${fuzzer}
           COMMAND updater_fuzz_replay_${fuzzer} "${PROJECT_SOURCE_DIR}/scripts/fuzz/corpus/${fuzzer}")
  set_tests_properties(updater_fuzz_replay_${fuzzer} PROPERTIES LABELS host TIMEOUT 120)
endforeach()
