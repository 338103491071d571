# nlohmann_json::nlohmann_json: JSON for the command line, the station and their tests,
# headers only. In the Windows build the host's headers, from a folder of their own, since the
# host's /usr/include must not shadow mingw-w64's headers.
if(WIN32)
  find_path(DLV_NLOHMANN_JSON_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
            REQUIRED)
  set(json_include ${CMAKE_BINARY_DIR}/json-include)
  file(MAKE_DIRECTORY ${json_include})
  file(CREATE_LINK ${DLV_NLOHMANN_JSON_DIR}/nlohmann ${json_include}/nlohmann SYMBOLIC)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
  target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${json_include})
else()
  find_package(nlohmann_json 3 REQUIRED)
endif()
