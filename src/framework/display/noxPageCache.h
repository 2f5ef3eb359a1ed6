#pragma once
// The pages of a long list that its model holds: the page of a row is read when a view first asks
// for it, and the most recently used pages stay, so that scrolling back and forth reads nothing
// again. The models ask from their views' painting, where no failure may pass: a page that cannot
// be read is held empty, and its failure is handed on.

#include <algorithm>
#include <cstddef>
#include <deque>
#include <exception>
#include <utility>

template <class TRows>
class TnoxPageCache
{
public:
  struct TPage
  {
    int First = 0;
    TRows Rows;
  };

  TnoxPageCache(int pageSize, int pagesKept) : fPageSize(pageSize), fPagesKept(pagesKept) {}

  int PageSize() const { return fPageSize; }
  int FirstOf(int row) const { return row - row % fPageSize; }
  void Clear() { fPages.clear(); }
  // Holds a page read elsewhere (a list's first page, read with its opening).
  void Put(int first, TRows rows)
  {
    fPages.push_front(TPage{first, std::move(rows)});
    Trim();
  }

  // The page holding `row`, read by `read(first, pageSize)` when it is not held. A failing read
  // leaves an empty page held (read again after the next refresh) and goes to `failed`.
  template <class TRead, class TFailed>
  const TPage& PageOf(int row, TRead&& read, TFailed&& failed)
  {
    const int first = FirstOf(row);
    const auto held =
        std::find_if(fPages.begin(), fPages.end(), [first](const TPage& page) { return page.First == first; });
    if (held == fPages.end()) {
      TPage page{first, {}};
      try {
        page.Rows = read(first, fPageSize);
      } catch (...) {
        page.Rows = TRows();
        failed(std::current_exception());
      }
      fPages.push_front(std::move(page));
      Trim();
    } else if (held != fPages.begin()) {
      // moved whole: the rows keep their place in memory
      TPage page = std::move(*held);
      fPages.erase(held);
      fPages.push_front(std::move(page));
    }
    return fPages.front();
  }

  // The pages held, the most recently used first.
  std::deque<TPage>& Pages() { return fPages; }
  const std::deque<TPage>& Pages() const { return fPages; }

private:
  void Trim()
  {
    if (fPages.size() > static_cast<std::size_t>(fPagesKept))
      fPages.pop_back();
  }

  int fPageSize;
  int fPagesKept;
  std::deque<TPage> fPages;
};
