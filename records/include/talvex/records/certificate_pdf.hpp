// The certificate printed as PDF. Defined by the certificate printer (records/pdf, Qt's text
// layout); a build without the widget layers has no printer and refuses.
#pragma once

#include <string>

namespace talvex::records {

// The bytes of a PDF (A4) that prints html (certificateHtml); the caller writes them where they
// belong. Needs no display: talvex-cli prints on Qt's offscreen platform. False with the reason.
bool certificatePdf(const std::string& html, std::string& pdf, std::string& error);

}  // namespace talvex::records
