# tallyscope_folder(NAME DIR): every .cpp in DIR except *_test.cpp and main.cpp becomes the static
# library NAME.
function(tallyscope_folder name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "(_test|/main)\\.cpp$")
  if(NOT sources)
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${TALLYSCOPE_WARNINGS})
endfunction()

# tallyscope_folder_tests(NAME DIR): all DIR/*_test.cpp in one GoogleTest binary NAME_tests, on
# the test rig (testing/).
function(tallyscope_folder_tests name dir)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*_test.cpp)
  if(NOT tests)
    return()
  endif()
  add_executable(${name}_tests ${tests})
  target_link_libraries(${name}_tests PRIVATE ${name} door session console comm support pc host
                        GTest::gtest GTest::gtest_main)
  target_link_libraries(${name}_tests PRIVATE test_rig)
  target_compile_options(${name}_tests PRIVATE ${TALLYSCOPE_WARNINGS})
  gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
