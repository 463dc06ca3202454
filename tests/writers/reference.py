#!/usr/bin/python3
"""The two changes make.sh applies to LibreOffice's reading of a writer document.

  reference.py text TXT HTML       LibreOffice's plain text (TXT) with what its text filter leaves out
                                   and a page shows, taken from its HTML export of the same file (HTML):
                                   the page header's text first, the notes after the body (each after its
                                   number), the page footer's text last; page-number fields give nothing.
  reference.py fix JSON KEY=N...   sets counts of a structure reference (KEY a name of its "counts").
"""
import html.parser, json, re, sys


class Parts(html.parser.HTMLParser):
    """Visible text of LibreOffice's header and footer divisions and of its note divisions."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack = []          # open div kinds (None for other divs)
        self.page_field = 0      # inside <sdfield type=PAGE>
        self.parts = {"header": [], "footer": []}
        self.notes = []          # [number, text] for each note, in order

    def kind(self):
        for k in reversed(self.stack):
            if k:
                return k
        return None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "div":
            title, ident = a.get("title"), a.get("id") or ""
            if title in ("header", "footer"):
                self.stack.append(title)
            elif re.fullmatch(r"sd(foot|end)note\d+", ident):
                self.stack.append("note")
                self.notes.append(["", ""])
            else:
                self.stack.append(None)
        elif tag == "sdfield" and (a.get("type") or "").upper() == "PAGE":
            self.page_field += 1
        elif tag == "p" and self.kind():
            self.add("\n")

    def handle_endtag(self, tag):
        if tag == "div" and self.stack:
            self.stack.pop()
        elif tag == "sdfield" and self.page_field:
            self.page_field -= 1

    def handle_data(self, data):
        if not self.page_field and self.kind():
            self.add(re.sub(r"\s+", " ", data))

    def add(self, text):
        kind = self.kind()
        if kind == "note":
            self.notes[-1][1] += text
        else:
            self.parts[kind].append(text)


def clean(text):
    lines = (" ".join(line.split()) for line in text.split("\n"))
    return "\n".join(line for line in lines if line)


def text(txt_path, html_path):
    body = open(txt_path, encoding="utf-8").read().lstrip("\ufeff")
    parts = Parts()
    parts.feed(open(html_path, encoding="utf-8", errors="replace").read())
    out = []
    header = clean("".join(parts.parts["header"]))
    if header:
        out.append(header)
    out.append(body.rstrip("\n"))
    for number, (_, note) in enumerate(parts.notes, 1):
        # the note's text starts with LibreOffice's anchor, its number: kept once, as a word of its own
        note = clean(note)
        if note.startswith(str(number)):
            note = note[len(str(number)):].lstrip()
        out.append("%d %s" % (number, note))
    footer = clean("".join(parts.parts["footer"]))
    if footer:
        out.append(footer)
    sys.stdout.write("\n".join(out) + "\n")


def fix(json_path, pairs):
    with open(json_path, encoding="utf-8") as f:
        sig = json.load(f)
    for pair in pairs:
        key, value = pair.split("=", 1)
        if key not in sig["counts"]:
            sys.exit("reference.py: no count %r in %s" % (key, json_path))
        sig["counts"][key] = int(value)
    with open(json_path, "w", encoding="utf-8") as f:
        json.dump(sig, f, indent=1, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "text":
        text(sys.argv[2], sys.argv[3])
    elif len(sys.argv) >= 4 and sys.argv[1] == "fix":
        fix(sys.argv[2], sys.argv[3:])
    else:
        sys.exit(__doc__)
