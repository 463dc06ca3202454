"""examples/dask_convert.py on a local cluster of two worker processes: every
result equal to the tool's, failures reported with the converter's message.
"""
import csv
import glob
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.environ["TARNOCK_CLI"]
CORPUS = os.environ["TARNOCK_CORPUS_DIR"]
EXAMPLE = os.path.join(os.environ["TARNOCK_SOURCE_DIR"], "examples", "dask_convert.py")
HELLO = os.path.join(os.environ["TARNOCK_TEST_DATA"], "cli", "hello.rtf")
DAMAGED = b"{\\rtf1\\pard text before the fault \\'zz y}"


def run_example(*args):
    return subprocess.run([sys.executable, EXAMPLE, "--workers", "2", *args], capture_output=True, text=True)


def tool(path_or_stdin, *args):
    """The tool's bytes and message for a file, or for bytes on standard input
    (the component's unless the arguments ask for --html5). The tool words the
    component's failures its own way; the example reports them as the module
    does, so for those the message is the module's."""
    component = "--html5" not in args
    if component:
        args = ("--component", *args)
    if isinstance(path_or_stdin, bytes):
        r = subprocess.run([TOOL, *args], input=path_or_stdin, capture_output=True)
    else:
        r = subprocess.run([TOOL, *args, path_or_stdin], capture_output=True)
    message = r.stderr.decode("utf-8", "replace").removeprefix("tarnock: ").rstrip("\n")
    if component and r.returncode == 1:
        import tarnock

        rtf = path_or_stdin
        if not isinstance(rtf, bytes):
            with open(rtf, "rb") as f:
                rtf = f.read()
        try:
            tarnock.convert(rtf)
        except tarnock.Error as e:
            message = str(e)
    return r.stdout, message


def failures(out):
    with open(os.path.join(out, "failures.csv"), newline="", encoding="utf-8") as f:
        return {row["document"]: row["error"] for row in csv.DictReader(f)}


@unittest.skipUnless(os.path.isdir(CORPUS), f"the shared corpus is absent: {CORPUS}")
class Folder(unittest.TestCase):
    def test_corpus_equals_the_tool(self):
        with tempfile.TemporaryDirectory() as out:
            r = run_example("--folder", CORPUS, "--out", out, "--partition-size", "7")
            files = sorted(glob.glob(os.path.join(CORPUS, "*.rtf")))
            self.assertGreater(len(files), 20)
            expected_failures = {}
            for path in files:
                html, message = tool(path)
                name = os.path.basename(path)[:-4] + ".html"
                with self.subTest(file=name):
                    if html:
                        with open(os.path.join(out, name), "rb") as f:
                            self.assertEqual(html, f.read())
                    else:
                        expected_failures[path] = message
                        self.assertFalse(os.path.exists(os.path.join(out, name)))
            self.assertEqual(expected_failures, failures(out))
            self.assertEqual(1 if expected_failures else 0, r.returncode, r.stderr)
            self.assertIn(f"{len(files) - len(expected_failures)} converted, {len(expected_failures)} failed",
                          r.stdout.splitlines()[-1])


@unittest.skipUnless(os.path.isdir(CORPUS), f"the shared corpus is absent: {CORPUS}")
class Html5Folder(unittest.TestCase):
    def test_corpus_equals_the_tool(self):
        import tarnock

        if not tarnock.HAVE_HTML5:
            self.skipTest("the HTML5 converter is not part of this build")
        with tempfile.TemporaryDirectory() as out:
            r = run_example("--html5", "--fragment", "--folder", CORPUS, "--out", out)
            self.assertEqual(0, r.returncode, r.stderr)
            files = sorted(glob.glob(os.path.join(CORPUS, "*.rtf")))
            for path in files:
                html, message = tool(path, "--html5", "--fragment")
                name = os.path.basename(path)[:-4] + ".html"
                with self.subTest(file=name), open(os.path.join(out, name), "rb") as f:
                    self.assertEqual(html, f.read(), message)
            self.assertEqual({}, failures(out))


class Links(unittest.TestCase):
    """As in the tool's batch mode: links in the folder are neither read nor
    written through, also with the output folder inside the tree, unless
    --follow-links (then each folder is entered once)."""

    def test_not_followed_unless_asked(self):
        with open(HELLO, "rb") as f:
            hello = f.read()
        with tempfile.TemporaryDirectory() as work:
            tree, outside, out = (os.path.join(work, name) for name in ("in", "outside", os.path.join("in", "out")))
            for folder in (os.path.join(tree, "sub"), outside, out):
                os.makedirs(folder)
            for path, data in [("in/a.rtf", hello), ("in/sub/c.rtf", hello), ("outside/secret.rtf", hello),
                               ("outside/victim.html", b"precious")]:
                with open(os.path.join(work, path), "wb") as f:
                    f.write(data)
            for target, link in [("../outside/secret.rtf", "in/link.rtf"), ("../outside", "in/linkdir"),
                                 (".", "in/loop"), ("../../outside/victim.html", "in/out/a.html"),
                                 ("../../outside", "in/out/sub")]:
                os.symlink(target, os.path.join(work, link))

            r = run_example("--folder", tree, "--out", out)
            self.assertEqual(1, r.returncode, r.stderr)
            self.assertEqual(["secret.rtf", "victim.html"], sorted(os.listdir(outside)))
            with open(os.path.join(outside, "victim.html"), "rb") as f:
                self.assertEqual(b"precious", f.read())
            self.assertFalse(os.path.islink(os.path.join(out, "a.html")))
            with open(os.path.join(out, "a.html"), "rb") as f:
                self.assertEqual(tool(os.path.join(tree, "a.rtf"))[0], f.read())
            self.assertEqual([os.path.join(tree, "sub", "c.rtf")], list(failures(out)))
            self.assertFalse(os.path.lexists(os.path.join(out, "link.html")))

            os.unlink(os.path.join(out, "sub"))
            out2 = os.path.join(work, "out2")
            r = run_example("--follow-links", "--folder", tree, "--out", out2)
            self.assertEqual(0, r.returncode, r.stderr)
            written = sorted(os.path.relpath(os.path.join(root, name), out2)
                             for root, _, names in os.walk(out2) for name in names if name != "failures.csv")
            self.assertEqual(["a.html", "link.html", os.path.join("linkdir", "secret.html"),
                              os.path.join("sub", "c.html")], written)


class Table(unittest.TestCase):
    def documents(self):
        with open(os.path.join(os.environ["TARNOCK_TEST_DATA"], "cli", "hello.rtf"), "rb") as f:
            hello = f.read()
        # Enough documents of the project's own for several partitions when
        # the shared corpus is absent.
        docs = [("hello", hello), ("damaged", DAMAGED), ("plain", b"not RTF"),
                ("bold", b"{\\rtf1\\ansi Some {\\b bold} text.\\par}")]
        for path in sorted(glob.glob(os.path.join(CORPUS, "*.rtf")))[:8]:
            with open(path, "rb") as f:
                docs.append((os.path.basename(path), f.read()))
        return docs

    def check_results(self, out, docs, tool_args=()):
        import pandas

        parts = sorted(glob.glob(os.path.join(out, "part-*.csv")))
        self.assertGreater(len(parts), 1, "several partitions")
        rows = pandas.concat([pandas.read_csv(p, dtype=str, keep_default_na=False) for p in parts])
        results = dict(zip(rows["id"], zip(rows["html"], rows["error"])))
        self.assertEqual(sorted(k for k, _ in docs), sorted(results))
        expected_failures = {}
        for key, rtf in docs:
            html, message = tool(rtf, *tool_args)
            with self.subTest(document=key):
                if html:
                    self.assertEqual((html, ""), (results[key][0].encode("latin-1"), results[key][1]))
                else:
                    expected_failures[key] = message
                    self.assertEqual(("", message), results[key])
        self.assertEqual(expected_failures, failures(out))

    def test_csv_column_equals_the_tool(self):
        docs = self.documents()
        with tempfile.TemporaryDirectory() as work:
            table = os.path.join(work, "export.csv")
            # A database export: 8-bit text, so the CSV is in ISO-8859-1.
            with open(table, "w", newline="", encoding="latin-1") as f:
                writer = csv.writer(f)
                writer.writerow(["key", "memo", "other"])
                for key, rtf in docs:
                    writer.writerow([key, rtf.decode("latin-1"), "x"])
            out = os.path.join(work, "out")
            r = run_example("--table", table, "--column", "memo", "--id-column", "key", "--encoding", "latin-1",
                            "--partition-size", "3", "-O", "usecss,wraphtml", "--out", out)
            self.assertEqual(1, r.returncode, r.stderr)
            self.check_results(out, docs, ("-O", "usecss,wraphtml"))

    def test_utf8_csv_keeps_the_memos_bytes(self):
        # A UTF-8 export whose memo holds raw bytes that are no UTF-8 (a \bin
        # block): the memo reaches the converter byte for byte, the id is
        # decoded as UTF-8, and relative paths work from another folder.
        import pandas

        rtf = b"{\\rtf1\\ansi caf\\'e9 {\\*\\blob\\bin3 \xff\xfe\x80}text.\\par}"
        with tempfile.TemporaryDirectory() as work:
            with open(os.path.join(work, "export.csv"), "wb") as f:
                f.write(b"key,memo\r\n" + "M\u00fcller".encode("utf-8") + b',"' + rtf + b'"\r\n')
            r = subprocess.run([sys.executable, EXAMPLE, "--table", "export.csv", "--column", "memo", "--id-column",
                                "key", "--workers", "1", "--html5", "--out", "out"], cwd=work, capture_output=True, text=True,
                               timeout=300)
            self.assertEqual(0, r.returncode, r.stderr)
            rows = pandas.concat([pandas.read_csv(p, dtype=str, keep_default_na=False)
                                  for p in glob.glob(os.path.join(work, "out", "part-*.csv"))])
            self.assertEqual(["M\u00fcller"], list(rows["id"]))
            html, message = tool(rtf, "--html5")
            self.assertIn(b"caf\xc3\xa9", html, message)
            self.assertEqual(html, rows["html"].iloc[0].encode("utf-8"))

    def test_parquet_column(self):
        spec = importlib.util.find_spec
        if not (spec("pyarrow") or spec("fastparquet")):
            self.skipTest("no Parquet reader (pyarrow or fastparquet) in this interpreter; Debian 12 packages neither")
        import pandas

        docs = self.documents()
        with tempfile.TemporaryDirectory() as work:
            table = os.path.join(work, "export.parquet")
            pandas.DataFrame({"key": [k for k, _ in docs], "memo": [d for _, d in docs]}).to_parquet(table)
            out = os.path.join(work, "out")
            r = run_example("--table", table, "--column", "memo", "--id-column", "key", "--partition-size", "3",
                            "--out", out)
            self.assertEqual(1, r.returncode, r.stderr)
            self.check_results(out, docs)

    def test_bad_usage(self):
        with tempfile.TemporaryDirectory() as work:
            for args, message in [
                (["--folder", work, "-O", "nosuch"], "unknown option name 'nosuch'"),
                (["--table", os.path.join(work, "x.csv"), "--column", "c"], "is not a file"),
                (["--table", EXAMPLE], "--table needs --column"),
            ]:
                with self.subTest(args=args):
                    r = run_example(*args, "--out", os.path.join(work, "out"))
                    self.assertEqual(2, r.returncode)
                    self.assertIn(message, r.stderr)


if __name__ == "__main__":
    unittest.main()
