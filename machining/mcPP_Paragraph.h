#pragma once
// One section of a post-processor definition (HEADER, FEED_MOVE ...): its template lines in
// order.
#include "machining/mcPP_Line.h"

#include <memory>
#include <string>
#include <vector>

class mcPP_Paragraph {
public:
    explicit mcPP_Paragraph(std::string name) : m_name(std::move(name)) {}
    const std::string& GetName() const { return m_name; }
    void Append(std::unique_ptr<mcPP_Line> line) { m_lines.push_back(std::move(line)); }
    const std::vector<std::unique_ptr<mcPP_Line>>& GetLines() const { return m_lines; }

private:
    std::string m_name;
    std::vector<std::unique_ptr<mcPP_Line>> m_lines;
};
