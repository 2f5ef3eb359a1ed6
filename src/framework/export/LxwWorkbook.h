#pragma once
// A libxlsxwriter workbook as an owned handle: it is closed (and so written) also when an error
// leaves early; Close() writes it on purpose and gives libxlsxwriter's result.

#include <xlsxwriter.h>

class TLxwWorkbook
{
public:
  explicit TLxwWorkbook(lxw_workbook* book) : fBook(book) {}
  ~TLxwWorkbook()
  {
    if (fBook)
      workbook_close(fBook);
  }
  TLxwWorkbook(const TLxwWorkbook&) = delete;
  TLxwWorkbook& operator=(const TLxwWorkbook&) = delete;

  lxw_workbook* Get() const { return fBook; }
  lxw_error Close()
  {
    lxw_workbook* book = fBook;
    fBook = nullptr;
    return workbook_close(book);
  }

private:
  lxw_workbook* fBook = nullptr;
};
