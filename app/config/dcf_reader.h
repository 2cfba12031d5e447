// Reading a device configuration file: the "Name" and text of each child of the root element.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace varda {

struct DcfEntry {
    std::string name;  // the "Name" attribute
    std::string value; // the element's text, surrounding whitespace removed
};

struct DcfContents {
    // Why the file could not be loaded at all (unreadable, too large, not XML, no root element);
    // empty when it was loaded.
    std::string loadFailure;
    // Children of the root element, whatever they are: the length of an import's progress.
    std::size_t childCount = 0;
    // The children before the first fault, in document order.
    std::vector<DcfEntry> entries;
    // The XML-level fault of child entries.size() (not an element, or no "Name"): the import ends there.
    // Empty when every child is an entry.
    std::string fault;
};

// Reads at most kDcfMaxFileBytes of a regular file and parses it. The root's and the children's
// element names are not looked at. Reentrant; does file I/O, so never on the GUI thread.
DcfContents readDcfFile(const std::string& path);

// The same for text already in memory (a file's contents); path only names it in messages.
DcfContents parseDcfText(const std::string& text, const std::string& path);

} // namespace varda
