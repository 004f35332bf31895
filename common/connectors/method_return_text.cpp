#include "common/connectors/method_return_text.h"

namespace qv {
namespace {

struct ReturnText {
  int32_t code;
  const char* text;
};

// Service methods' codes 1 to 24; Win32_Process's, offset by 100.
constexpr ReturnText kReturnTexts[] = {
    {1, "The request is not supported (#"},
    {2, "The user does not have the necessary access privileges (#"},
    {3, "The service cannot be stopped because other services that are running are dependent on it (#"},
    {4, "The requested control code is not valid, or is unacceptable to the service (#"},
    {5, "The requested control code cannot be sent to the service because the State property in the "
        "Win32_BaseService object is equal to 0, 1, or 2 (#"},
    {6, "The service has not been started (#"},
    {7, "The service does not respond to the start request quickly (#"},
    {8, "Interactive Process (#"},
    {9, "The directory path to the service executable file is not found (#"},
    {10, "The service is already running (#"},
    {11, "The database to add a new service is locked (#"},
    {12, "A dependency for which this service relies on is removed from the system (#"},
    {13, "The service does not find the service needed from a dependent service (#"},
    {14, "The service is disabled from the system (#"},
    {15, "The service does not have the correct authentication to run on the system (#"},
    {16, "This service is being removed from the system (#"},
    {17, "There is no execution thread for the service (#"},
    {18, "There are circular dependencies when starting the service (#"},
    {19, "There is a service running under the same name (#"},
    {20, "There are invalid characters in the name of the service (#"},
    {21, "Invalid parameters have been passed to the service (#"},
    {22, "The account for this service to run under is invalid or does not have the permissions to run the "
         "service (#"},
    {23, "The service exists in the database of services available from the system (#"},
    {24, "The service is currently paused in the system (#"},
    {102, "Access denied (#"},
    {103, "Insufficient privilege (#"},
    {108, "Unknown failure (#"},
    {109, "Path not found (#"},
    {121, "Invalid parameter (#"},
};

}  // namespace

std::string MethodReturnText(const std::string& className, int32_t code) {
  if (code == 0) return "Success";
  // The offset wraps like the 32-bit sum it stands for.
  if (className == "Win32_Process") code = static_cast<int32_t>(static_cast<uint32_t>(code) + 100u);
  const char* text = "Unknown Error (#";
  for (const ReturnText& entry : kReturnTexts) {
    if (entry.code == code) {
      text = entry.text;
      break;
    }
  }
  return text + std::to_string(code) + ")";
}

}  // namespace qv
