// The parts of a Markdown file that its readers follow: the anchors its headings make and the
// links it holds, so that a test can tell that every link between the documents still leads
// somewhere.
#ifndef VIREO_TEST_MARKDOWN_H
#define VIREO_TEST_MARKDOWN_H

#include <string>
#include <vector>

// The anchors of the file's headings, as the usual Markdown hosts make them: lower case, spaces
// as hyphens, punctuation dropped, a repeated heading's anchor numbered (-1, -2, ...).
std::vector<std::string> markdown_anchors(const std::string& text);

// The targets of the file's links and images, outside code spans and fenced blocks, in order.
std::vector<std::string> markdown_links(const std::string& text);

// Each link of the files (named relative to root) that leads nowhere, as "FILE: TARGET: why": a
// relative path that is not there or lies outside root, an anchor that no heading of its file
// makes. Links with a scheme (https:, mailto:) are not followed.
std::vector<std::string> broken_links(const std::string& root, const std::vector<std::string>& files);

#endif
