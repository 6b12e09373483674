// The page: report.html's text, built into the program, with run.json put
// into its data block. Holds no state.
#include "report_page.h"

#include "../whole_files.h"

namespace panelhost {

extern const char REPORT_PAGE[];  // report.html, made into report_page_text.cpp by the build

namespace {

const char DataMark[] = "/*RUN_JSON*/";

}  // namespace

bool WriteReportPage(const std::string& folder, std::string* error) {
    std::string data;
    std::string json = JoinPath(folder, "run.json");
    if (!ReadWholeFile(json, &data)) {
        *error = json + " cannot be read: is " + folder + " the folder of a run (panelhost run --out)?";
        return false;
    }
    std::string page = REPORT_PAGE;
    size_t mark = page.find(DataMark);
    if (mark == std::string::npos) {
        *error = "the built-in page has no place for the run's data";
        return false;
    }
    page.replace(mark, sizeof(DataMark) - 1, data);
    std::string path = JoinPath(folder, "report.html");
    if (WriteWholeFile(path, page, nullptr)) return true;
    *error = path + " cannot be written";
    return false;
}

}  // namespace panelhost
