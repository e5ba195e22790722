/*
 * Supplies the program's texts as Shift-JIS, converted from UTF-8 literals once, on the first
 * call; later calls return the same object, which lasts until the program ends.
 */
#include "editor/texts.h"

#include "pc98/sjis.h"

namespace kazmap::editor {

const Texts& GetTexts() {
  static const Texts texts = [] {
    using pc98::Utf8ToSjis;
    Texts t;
    t.usage_title = Utf8ToSjis("[航跡図描画装置]は以下のように起動して下さい");
    t.usage_command = Utf8ToSjis(" KAZMAP [拡張子なしのファイル名]");
    t.title = Utf8ToSjis("[航跡図描画装置]");
    t.edition = Utf8ToSjis("　▲私家版▲　");
    t.left_button = Utf8ToSjis("左ボタンで確定");
    t.right_button = Utf8ToSjis("右ボタンで取消");
    t.space_key = Utf8ToSjis("[space] で記録");
    // The blank that ends this title and the one that starts the note are part of the file format,
    // and HeaderFault requires both.
    t.file_title = Utf8ToSjis("［ＫＡＺくん］飛行空間 ");
    t.file_note = Utf8ToSjis(" （一行目は注釈　x: 0-511 y: 0-383）");
    t.closing = Utf8ToSjis("ができました。      HAYATE & QRW-kobo (o!o) ");
    t.marker = Utf8ToSjis("●");
    return t;
  }();
  return texts;
}

}  // namespace kazmap::editor
