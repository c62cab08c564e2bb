# The JSON reader lives with kt4-tool; its tests run the built tool as well.
target_sources(test_${dir} PRIVATE ${CMAKE_SOURCE_DIR}/tools/kt4-tool/json_model.cpp)
target_include_directories(test_${dir} PRIVATE ${CMAKE_SOURCE_DIR}/tools/kt4-tool)
target_link_libraries(test_${dir} PRIVATE nlohmann_json::nlohmann_json)
add_dependencies(test_${dir} kt4-tool)
target_compile_definitions(test_${dir} PRIVATE KT4_VERSION="${PROJECT_VERSION}")
