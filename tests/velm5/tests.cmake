# VELM5, both builds, run as a user would.
add_executable(velm5_tests ${CMAKE_CURRENT_LIST_DIR}/velm5_test.cpp)
target_link_libraries(velm5_tests PRIVATE velm_test_support GTest::gtest_main)
target_compile_definitions(velm5_tests PRIVATE EXPECTED_DIR="${CMAKE_CURRENT_LIST_DIR}/expected"
                                               MESSAGES_FILE="${PROJECT_SOURCE_DIR}/messages/velm-messages.txt")
add_dependencies(velm5_tests velm5 velm5-24)
velm_discover_tests(velm5_tests end-to-end)

add_executable(velm5_hilbert_tests ${CMAKE_CURRENT_LIST_DIR}/hilbert_test.cpp ${PROJECT_SOURCE_DIR}/programs/velm5/hilbert.cpp)
target_compile_definitions(velm5_hilbert_tests PRIVATE VELM5_NMAX=32)
target_link_libraries(velm5_hilbert_tests PRIVATE records GTest::gtest_main)
velm_discover_tests(velm5_hilbert_tests unit)
