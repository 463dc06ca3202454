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
DAMAGED = b"{\\rtf1\\pard text before the fault \\'zz y}"


def run_example(*args):
    return subprocess.run([sys.executable, EXAMPLE, "--workers", "2", *args], capture_output=True, text=True)


def tool(path_or_stdin, *args):
    """The tool's bytes and message for a file, or for bytes on standard input."""
    if isinstance(path_or_stdin, bytes):
        r = subprocess.run([TOOL, *args], input=path_or_stdin, capture_output=True)
    else:
        r = subprocess.run([TOOL, *args, path_or_stdin], capture_output=True)
    return r.stdout, r.stderr.decode("utf-8", "replace").removeprefix("tarnock: ").rstrip("\n")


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
