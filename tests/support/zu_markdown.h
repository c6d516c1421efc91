// Reading the tables of the project's Markdown documents, for the tests that
// hold a document against the code it describes.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace zutest {

typedef std::vector<std::string> MarkdownRow;

// The text without its leading and trailing blanks.
inline std::string trimBlanks(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The cells of a table line "| a | b |", each without its blanks.
inline MarkdownRow markdownCells(const std::string& line)
{
    MarkdownRow row;
    size_t start = 1;
    for (size_t bar = line.find('|', start); bar != std::string::npos; bar = line.find('|', start)) {
        row.push_back(trimBlanks(line.substr(start, bar - start)));
        start = bar + 1;
    }
    return row;
}

// Every text between a pair of backticks, in order.
inline std::vector<std::string> codeSpans(const std::string& text)
{
    std::vector<std::string> spans;
    for (size_t open = text.find('`'); open != std::string::npos; open = text.find('`', open)) {
        const size_t close = text.find('`', open + 1);
        if (close == std::string::npos)
            break;
        spans.push_back(text.substr(open + 1, close - open - 1));
        open = close + 1;
    }
    return spans;
}

// The rows of the first table after the line heading (matched whole), below
// its header and separator rows; the table must come before the next "## "
// heading. Empty when there is no such heading or table.
inline std::vector<MarkdownRow> tableAfter(const std::string& doc, const std::string& heading)
{
    std::vector<MarkdownRow> rows;
    std::istringstream in(doc);
    std::string line;
    while (std::getline(in, line) && line != heading) {
    }
    int row = 0;
    while (std::getline(in, line)) {
        if (line.compare(0, 3, "## ") == 0)
            break;
        if (line.empty() || line[0] != '|') {
            if (row > 0)
                break;
            continue;
        }
        if (row++ >= 2)
            rows.push_back(markdownCells(line));
    }
    return rows;
}

// The rows of every table whose first header cell begins with the text,
// below their header and separator rows, in the order of the document.
inline std::vector<MarkdownRow> tablesHeaded(const std::string& doc, const std::string& firstCell)
{
    std::vector<MarkdownRow> rows;
    std::istringstream in(doc);
    std::string line;
    int row = 0;  // of the current table; 0 outside one
    bool wanted = false;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] != '|') {
            row = 0;
            continue;
        }
        const MarkdownRow cells = markdownCells(line);
        if (row++ == 0)
            wanted = !cells.empty() && cells[0].compare(0, firstCell.size(), firstCell) == 0;
        else if (row > 2 && wanted)
            rows.push_back(cells);
    }
    return rows;
}

}  // namespace zutest
