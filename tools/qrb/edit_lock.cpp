/*
 * Builds the two texts of a wait for another edit, one for its start and one for giving up.
 */
#include "edit_lock.h"

#include <cstdio>

#include "input_spool.h"

namespace qrbtool {

namespace {

// %g drops needless zeros: 60 gives "60 s" and 0.5 gives "0.5 s".
std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g s", s);
    return text;
}

}  // namespace

std::string EditWaitLine(const std::string& path, double waitSeconds) {
    return "qrb: " + ShownName(path) + ": another edit of the file is under way; waiting for it to end (up to " +
           Seconds(waitSeconds) + ")";
}

std::string EditGaveUpText(double waitSeconds) {
    return "another edit of the file is still under way after " + Seconds(waitSeconds) +
           "; nothing was changed (try again, or wait longer with --wait)";
}

}  // namespace qrbtool
