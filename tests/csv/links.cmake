# The CSV reader and the channel-plan mapping live with kt4-tool; the command-line tests run
# the built tool as well.
target_sources(test_${dir} PRIVATE
  ${CMAKE_SOURCE_DIR}/tools/kt4-tool/csv_reader.cpp
  ${CMAKE_SOURCE_DIR}/tools/kt4-tool/csv_plan.cpp
  ${CMAKE_SOURCE_DIR}/tools/kt4-tool/chirp_csv.cpp
  ${CMAKE_SOURCE_DIR}/tools/kt4-tool/tone_values.cpp)
target_include_directories(test_${dir} PRIVATE ${CMAKE_SOURCE_DIR}/tools/kt4-tool)
target_link_libraries(test_${dir} PRIVATE nlohmann_json::nlohmann_json)
add_dependencies(test_${dir} kt4-tool)
