// A talvex-cli without the widget layers (TALVEX_BUILD_GUI=OFF) has no certificate printer.
#include "talvex/records/certificate_pdf.hpp"

namespace talvex::records {

bool certificatePdf(const std::string&, std::string&, std::string& error) {
    error = "this talvex-cli was built without the widget layers (TALVEX_BUILD_GUI=OFF)";
    return false;
}

}  // namespace talvex::records
