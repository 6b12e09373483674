// The page: report.html's text, built into the program, with run.json put
// into its data block. Holds no state.
#include "report_page.h"

#include <stdio.h>  // fopen

namespace panelhost {

extern const char REPORT_PAGE[];  // report.html, made into report_page_text.cpp by the build

namespace {

const char DataMark[] = "/*RUN_JSON*/";

bool ReadFile(const std::string& path, std::string* text) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char block[65536];
    size_t got = 0;
    while ((got = fread(block, 1, sizeof(block), file)) > 0) text->append(block, got);
    return fclose(file) == 0;
}

}  // namespace

bool WriteReportPage(const std::string& folder, std::string* error) {
    std::string data;
    if (!ReadFile(folder + "\\run.json", &data)) {
        *error = folder + "\\run.json cannot be read: is " + folder + " the folder of a run (panelhost run --out)?";
        return false;
    }
    std::string page = REPORT_PAGE;
    size_t mark = page.find(DataMark);
    if (mark == std::string::npos) {
        *error = "the built-in page has no place for the run's data";
        return false;
    }
    page.replace(mark, sizeof(DataMark) - 1, data);
    std::string path = folder + "\\report.html";
    FILE* file = fopen(path.c_str(), "wb");
    bool written = file != nullptr && fwrite(page.data(), 1, page.size(), file) == page.size();
    if (file != nullptr && fclose(file) != 0) written = false;
    if (!written) *error = path + " cannot be written";
    return written;
}

}  // namespace panelhost
