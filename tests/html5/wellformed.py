#!/usr/bin/python3
"""Every corpus RTF through `tarnock --html5` (page, fragment, inline styles) must
parse under html5lib with no parse error, and every element it opens must be
closed by an end tag of its own, in order.

usage: wellformed.py TARNOCK CORPUS_DIR     (exit 77: corpus or html5lib missing)
"""
import html.parser, os, subprocess, sys

try:
    import html5lib
except ImportError:
    print("SKIP: python3-html5lib is not installed for", sys.executable)
    sys.exit(77)

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}


class Balance(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open, self.errors = [], []

    def handle_starttag(self, tag, attrs):
        if tag not in VOID:
            self.open.append(tag)

    def handle_startendtag(self, tag, attrs):
        self.errors.append("self-closing <%s/>" % tag)

    def handle_endtag(self, tag):
        if not self.open or self.open[-1] != tag:
            self.errors.append("</%s> closes %s" % (tag, self.open[-1] if self.open else "nothing"))
        else:
            self.open.pop()


def problems(data, fragment):
    parser = html5lib.HTMLParser(strict=False)
    if fragment:
        parser.parseFragment(data, container="div")
    else:
        parser.parse(data)
    found = ["%s at %s %s" % (err, pos, args) for pos, err, args in parser.errors]
    b = Balance()
    b.feed(data.decode("utf-8"))
    b.close()
    found += b.errors + ["<%s> never closed" % t for t in b.open]
    return found


def main():
    tool, corpus = sys.argv[1], sys.argv[2]
    if not os.path.isdir(corpus):
        print("SKIP: no corpus at", corpus)
        sys.exit(77)
    names = sorted(n for n in os.listdir(corpus) if n.endswith(".rtf"))
    failed = 0
    for name in names:
        for flags in ([], ["--fragment"], ["--inline-styles"]):
            p = subprocess.run([tool, "--html5", *flags, os.path.join(corpus, name)], capture_output=True)
            if p.returncode != 0:
                found = ["exit status %d: %s" % (p.returncode, p.stderr.decode(errors="replace").strip())]
            else:
                try:
                    found = problems(p.stdout, "--fragment" in flags)
                except UnicodeDecodeError as e:
                    found = ["not UTF-8: %s" % e]
            if found:
                failed += 1
                print("%s %s: %s" % (name, " ".join(flags) or "(page)", "; ".join(found[:5])))
    print("%d of %d conversions well formed" % (len(names) * 3 - failed, len(names) * 3))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
