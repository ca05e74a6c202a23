// Where the project is published on its code-hosting service: values of the
// build's configuration, compiled into one generated source.
#pragma once

#include <string_view>

namespace morvek_pc::online::publication {

// The host of the service's programming interface ("api.example.org").
std::string_view release_api_host();
// The project's page: an https address without a trailing slash.
std::string_view project_page();
std::string_view project_owner();
std::string_view project_repository();

}  // namespace morvek_pc::online::publication
