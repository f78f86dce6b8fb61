#include "app/messages.h"

namespace quirel {
namespace {

// In the order of the Message enumeration.
constexpr MessageText table[] = {
    {"Processing Configuration Information", false, 54},
    {"Unable to Read QUIREL.CFG File", true, 53},
    {"Too Many Command Line Parameters", true, 53},
    {"Preparing Files for Use", false, 54},
    {"Unable to Read New Article", true, 53},
    {"Creating Headline for News Article", false, 54},
    {"Adding New Article to Existing Newspaper", false, 54},
    {"Copying Remaining Articles to Newspaper", false, 56},
    {"Deleting and Renaming Files", false, 54},
    {"All Done", false, 54},
    {"Unable to Create Working Files", true, 53},
    {"Unable to Write Newspaper Files", true, 53},
    {"Unable to Replace Newspaper Files", true, 53},
    {"Unable to Read Old Newspaper", true, 53},
    {"Old Newspaper Pair Incomplete", true, 53},
    {"Waiting for Another QUIREL Run to Finish", false, 54},
    {"Completing Interrupted Newspaper Replacement", false, 54},
};

}  // namespace

const MessageText& message_text(Message message) { return table[static_cast<int>(message)]; }

}  // namespace quirel
