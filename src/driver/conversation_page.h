#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/conversation.h"

namespace varimux {

// Takes the page in pieces, each in its colour; the line ends come in plain pieces.
class PageOutput {
  public:
    virtual ~PageOutput() = default;
    virtual void write(std::string_view text, Colour colour) = 0;
};

// Lays placed lines out in rows of a fixed width: the stamp, the time since the line it
// answers, then the client's column and the server's side by side. A text wider than its
// column is wrapped onto the rows below at its blanks, never cut, and control bytes are
// shown as ^[ and the like, so the page can go to a terminal whatever the peers sent. A
// reply of several lines ends with a row that says which side waited for it and how long.
// Each run begins under a heading of its own.
class ConversationPage {
  public:
    // The narrowest page still has room for a few words in each column.
    static constexpr std::size_t minimumWidth = 40;

    ConversationPage(std::size_t width, PageOutput& out);

    // unshown: how many bytes of the line the reader left out; the page says so.
    void show(const PlacedLine& line, std::uint64_t unshown);
    // A reply that ended without a line after it: the page's or a run's end.
    void tell(const Exchange& exchange);

  private:
    void heading();
    void row(std::string_view stamp, std::string_view answer, Column column, std::string_view text,
             Colour colour, std::string_view indent);
    void rows(std::string_view stamp, std::string_view answer, Column column, std::string_view text,
              Colour colour);

    const std::size_t width;
    const std::size_t columnWidth;
    PageOutput& out;
    bool headed = false;
};

}  // namespace varimux
