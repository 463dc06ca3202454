#!/usr/bin/python3
"""Converts many RTF documents to HTML on a Dask cluster with the `tarnock` module.

    dask_convert.py --folder DIR --out OUTDIR [--follow-links] [options]
    dask_convert.py --table FILE.csv|FILE.parquet --column NAME [--id-column NAME] --out OUTDIR [options]

A folder: every *.rtf file under DIR (any letter case of the extension) becomes
OUTDIR/<its path under DIR>.html, byte for byte what `tarnock --component FILE -o OUT` writes
(the title is the file's name, as the tool gives it). As in the tool's batch
mode, symbolic links in DIR are skipped unless --follow-links, only regular
files are read (to at most their size plus 16 MB), and no output is written
through a link: one at an output path is replaced, one where an output folder
goes fails that file. The workers read and
write the files themselves, so on several machines DIR and OUTDIR must be on a
file system every worker sees at the same path.

A table (a database export): the column NAME holds one RTF document per row.
Each partition of the table is converted on a worker and written as
OUTDIR/part-NNNNN.csv with the columns id, html and error. The component's
HTML is ISO-8859-1 text (the charset its pages declare), so
`html.encode("latin-1")` gives back exactly the bytes the tool writes for the
same document on standard input; the HTML5 converter's is UTF-8 text. Rows
without --id-column are named PARTITION:ROW. Parquet input needs pyarrow or
fastparquet in the interpreter (Debian 12 packages neither); CSV needs nothing
beyond pandas.

Either way the failures (the document's name and the converter's message) go
to OUTDIR/failures.csv, and the last line printed counts the converted and
failed documents. The exit status is 1 when any failed, 2 for bad usage.

The cluster is a local one with --workers processes by default (listening on
127.0.0.1 only); --scheduler tcp://HOST:8786 uses a running cluster instead,
whose workers must each be able to `import tarnock` (see the README).
"""
import argparse
import csv
import errno
import os
import stat
import sys
import time

EXIT_FAILURE = 1
EXIT_USAGE = 2
DEFAULT_FILES_PER_PARTITION = 200
DEFAULT_ROWS_PER_PARTITION = 2000
# A file is read to at most its size when opened plus this much, as the tool
# reads it: a file still being written may grow, memory stays bounded.
MAX_INPUT_GROWTH = 16 << 20


def converter(settings):
    """The conversion one document gets: RTF bytes and a title in, HTML bytes out.

    Imported on the worker, so the module is the worker's own."""
    import tarnock

    if settings["html5"]:
        def convert(rtf, title):
            # As the tool's --html5: the page's title is the document's own
            # (or its first heading) unless one is given, else the file's
            # name without its extension.
            return tarnock.to_html5(rtf, fragment=settings["fragment"], styles=settings["styles"],
                                    title=settings["title"] or "",
                                    fallback_title=os.path.splitext(title)[0]).encode("utf-8")
    else:
        def convert(rtf, title):
            return tarnock.convert(rtf, options=settings["options"],
                                   title=title if settings["title"] is None else settings["title"])
    return convert


def error_text(error):
    import tarnock

    if isinstance(error, (tarnock.Error, OSError)):
        return str(error)
    return f"{type(error).__name__}: {error}"


# ---- A folder ----------------------------------------------------------------

def find_rtf_files(folder, follow_links=False):
    """The regular RTF files under folder as paths relative to it, sorted.

    Symbolic links, to files or folders, are skipped: anybody who can write in
    the tree could plant one to a file elsewhere. With follow_links they are
    followed, and each folder is entered once, so a link back up cannot loop."""
    found = []
    entered = set()
    for root, dirs, files in os.walk(folder, followlinks=follow_links):
        if follow_links:
            st = os.stat(root)
            if (st.st_dev, st.st_ino) in entered:
                dirs[:] = []
                continue
            entered.add((st.st_dev, st.st_ino))
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(root, name)
            if not (name.lower().endswith(".rtf") and len(name) > 4):
                continue
            try:
                if stat.S_ISREG(os.stat(path, follow_symlinks=follow_links).st_mode):
                    found.append(os.path.relpath(path, folder))
            except OSError:
                pass  # gone, or a dangling link
    return found


def html_name(relative):
    return relative[:-4] + ".html"


def read_regular_file(path, follow_links):
    """The bytes of a regular file, checked on the open file: the name may have
    been replaced since the walk (by a link, a FIFO, /dev/zero)."""
    refused = OSError(f'Cannot open file "{path}". Not a regular file')
    flags = os.O_RDONLY | os.O_NONBLOCK | os.O_CLOEXEC | (0 if follow_links else os.O_NOFOLLOW)
    try:
        fd = os.open(path, flags)
    except OSError as error:
        if error.errno == errno.ELOOP and not follow_links:
            raise refused from None
        raise
    with open(fd, "rb") as f:
        size = os.fstat(fd)
        if not stat.S_ISREG(size.st_mode):
            raise refused
        limit = size.st_size + MAX_INPUT_GROWTH
        data = f.read(limit + 1)
    if len(data) > limit:
        raise OSError(f'Cannot open file "{path}". It grew by more than {MAX_INPUT_GROWTH >> 20} MB while it was read')
    return data


def make_output_folders(out, relative_folder):
    """Makes the folders below out one at a time; a link where one goes is
    refused, never followed."""
    folder = out
    for part in relative_folder.split(os.sep) if relative_folder else []:
        folder = os.path.join(folder, part)
        try:
            os.mkdir(folder)
        except FileExistsError:
            pass
        mode = os.lstat(folder).st_mode
        if stat.S_ISLNK(mode):
            raise OSError(f'Cannot create folder "{folder}". It is a symbolic link')
        if not stat.S_ISDIR(mode):
            raise OSError(f'Cannot create folder "{folder}". Not a directory')


def write_atomically(path, data):
    """Writes through a new temporary file beside the target (O_EXCL and
    O_NOFOLLOW), moved into place when complete: the move replaces a link at
    path itself, never what it names."""
    tmp = f"{path}.tmp{os.getpid()}"
    fd = os.open(tmp, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC, 0o666)
    try:
        with open(fd, "wb") as f:
            f.write(data)
        os.replace(tmp, path)
    except BaseException:
        os.unlink(tmp)
        raise


def convert_files(relatives, folder, out, settings, follow_links):
    """One partition of a folder: converts and writes each file; returns its failures."""
    convert = converter(settings)
    failures = []
    for relative in relatives:
        source = os.path.join(folder, relative)
        try:
            rtf = read_regular_file(source, follow_links)
            make_output_folders(out, os.path.dirname(relative))
            write_atomically(os.path.join(out, html_name(relative)), convert(rtf, os.path.basename(relative)))
        except Exception as error:  # reported, and the partition goes on
            failures.append((source, error_text(error)))
    return [(len(relatives), failures)]


def run_folder(client, args, settings):
    import dask.bag

    relatives = find_rtf_files(args.folder, args.follow_links)
    if not relatives:
        return 0, []
    size = args.partition_size or DEFAULT_FILES_PER_PARTITION
    bag = dask.bag.from_sequence(relatives, partition_size=size)
    parts = bag.map_partitions(convert_files, args.folder, args.out, settings, args.follow_links).compute()
    return sum(n for n, _ in parts), [f for _, failures in parts for f in failures]


# ---- A table -----------------------------------------------------------------

def read_table(args):
    import dask.dataframe as dd

    columns = [args.column] + ([args.id_column] if args.id_column else [])
    if args.table.lower().endswith(".parquet"):
        if not parquet_reader():
            raise UsageError("reading Parquet needs pyarrow or fastparquet, and neither can be imported here")
        return dd.read_parquet(args.table, columns=columns)
    blocksize = None  # rows decide the partitions, below
    # An RTF memo may hold raw 8-bit bytes (\bin pictures, undeclared code
    # pages) that are no text in the file's encoding. A file in an encoding
    # that writes ASCII as ASCII is read as Latin-1, which maps every byte to
    # one character and back, so the memo reaches the converter byte for
    # byte; the ids are decoded by the file's own encoding afterwards.
    encoding = "latin-1" if byte_preserving(args.encoding) else args.encoding
    table = dd.read_csv(args.table, usecols=columns, dtype=str, keep_default_na=False,
                        encoding=encoding, blocksize=blocksize)
    rows = args.partition_size or DEFAULT_ROWS_PER_PARTITION
    count = len(table)
    return table.repartition(npartitions=max(1, -(-count // rows)))


def byte_preserving(encoding):
    """Whether a file in this encoding can be read byte for byte as Latin-1:
    its ASCII is ASCII (UTF-8 and the 8-bit code pages, not UTF-16)."""
    sample = 'a,"b"\r\n'
    try:
        return sample.encode(encoding) == sample.encode("ascii")
    except (LookupError, UnicodeError):
        return False


def parquet_reader():
    for name in ("pyarrow", "fastparquet"):
        try:
            __import__(name)
            return name
        except ImportError:
            pass
    return None


def convert_rows(frame, column, id_column, encoding, out, settings, partition_info=None):
    """One partition of a table: writes part-NNNNN.csv; returns its count and failures."""
    import pandas

    number = partition_info["number"] if partition_info else 0
    convert = converter(settings)
    ids, pages, errors = [], [], []
    for row, (text, key) in enumerate(zip(frame[column], frame[id_column] if id_column else frame.index)):
        if not id_column:
            key = f"{number}:{row}"
        elif byte_preserving(encoding) and isinstance(key, str):
            key = key.encode("latin-1").decode(encoding, "replace")
        else:
            key = str(key)
        if isinstance(text, bytes):
            rtf = text
        else:
            rtf = str(text).encode("latin-1" if byte_preserving(encoding) else encoding)
        try:
            html = convert(rtf, "")
            pages.append(html.decode("utf-8" if settings["html5"] else "latin-1"))
            errors.append("")
        except Exception as error:
            pages.append("")
            errors.append(error_text(error))
        ids.append(key)
    result = pandas.DataFrame({"id": ids, "html": pages, "error": errors})
    result.to_csv(os.path.join(out, f"part-{number:05d}.csv"), index=False, encoding="utf-8")
    failures = [(i, e) for i, e in zip(ids, errors) if e]
    return pandas.DataFrame({"count": [len(ids)], "failures": [failures]})


def run_table(client, args, settings):
    import pandas

    table = read_table(args)
    meta = pandas.DataFrame({"count": pandas.Series(dtype="int64"), "failures": pandas.Series(dtype=object)})
    parts = table.map_partitions(convert_rows, args.column, args.id_column, args.encoding, args.out, settings,
                                 meta=meta).compute()
    return int(parts["count"].sum()), [f for failures in parts["failures"] for f in failures]


# ---- The command -------------------------------------------------------------

class UsageError(Exception):
    pass


def parse_arguments(argv):
    p = argparse.ArgumentParser(description="Convert RTF documents to HTML on a Dask cluster.")
    source = p.add_mutually_exclusive_group(required=True)
    source.add_argument("--folder", help="convert every *.rtf file under this folder")
    source.add_argument("--table", help="a CSV or Parquet file with a column of RTF texts")
    p.add_argument("--column", help="with --table: the column holding the RTF")
    p.add_argument("--id-column", help="with --table: the column naming each row in the results")
    p.add_argument("--encoding", default="utf-8", help="with a CSV table: its encoding (default utf-8)")
    p.add_argument("--out", required=True, help="output folder")
    p.add_argument("--follow-links", action="store_true",
                   help="with --folder: follow symbolic links to files and folders (default: skip them)")
    p.add_argument("--scheduler", help="address of a running scheduler (default: a local cluster)")
    p.add_argument("--workers", type=int, default=os.cpu_count() or 1,
                   help="worker processes of the local cluster (default: one per core)")
    p.add_argument("--partition-size", type=int, default=0,
                   help=f"files (default {DEFAULT_FILES_PER_PARTITION}) or rows "
                        f"(default {DEFAULT_ROWS_PER_PARTITION}) per partition")
    p.add_argument("-O", "--options", help="the component's options, as the tool's -O takes them")
    p.add_argument("--title", help="document title (default: the file's name, empty for table rows; "
                                    "with --html5 the document's own)")
    p.add_argument("--html5", action="store_true", help="use the HTML5 converter")
    p.add_argument("--fragment", action="store_true", help="with --html5: only the content of the body")
    p.add_argument("--styles", default="classes", choices=["classes", "inline", "none"],
                   help="with --html5: how fonts, sizes and colours are written")
    args = p.parse_args(argv)
    if args.table and not args.column:
        p.error("--table needs --column")
    if args.folder and not os.path.isdir(args.folder):
        p.error(f"'{args.folder}' is not a folder")
    if args.table and not os.path.isfile(args.table):
        p.error(f"'{args.table}' is not a file")
    if args.workers < 1 or args.partition_size < 0:
        p.error("--workers must be at least 1 and --partition-size not negative")
    # Workers, on this machine or others, resolve paths in folders of their
    # own: every path they are given is absolute.
    for name in ("folder", "table", "out"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))
    if args.html5 and args.options is not None:
        p.error("-O is for the component converter, not with --html5")
    options = None
    if args.options is not None:
        options = [name.strip() for name in args.options.split(",") if name.strip()]
    settings = {"html5": args.html5, "fragment": args.fragment, "styles": args.styles,
                "options": options, "title": args.title}
    return args, settings


def start_client(args):
    from dask.distributed import Client, LocalCluster

    if args.scheduler:
        return Client(args.scheduler), None
    cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                           host="127.0.0.1", dashboard_address=None)
    return Client(cluster), cluster


def check_settings(settings):
    """Bad options are usage errors here, before any work is sent out."""
    import tarnock

    if settings["html5"] and not tarnock.HAVE_HTML5:
        raise UsageError("this build of the tarnock module has no HTML5 converter")
    if not settings["html5"]:
        try:
            tarnock.convert(b"{\\rtf1 }", options=settings["options"])
        except ValueError as error:
            raise UsageError(str(error))
        except tarnock.Error:
            pass


def main(argv):
    args, settings = parse_arguments(argv)
    try:
        check_settings(settings)
        os.makedirs(args.out, exist_ok=True)
        start = time.monotonic()
        client, cluster = start_client(args)
        try:
            client.wait_for_workers(1 if args.scheduler else args.workers)
            started = time.monotonic()
            run = run_folder if args.folder else run_table
            count, failures = run(client, args, settings)
            seconds = time.monotonic() - started
        finally:
            client.close()
            if cluster:
                cluster.close()
    except UsageError as error:
        print(f"dask_convert: {error}", file=sys.stderr)
        return EXIT_USAGE
    with open(os.path.join(args.out, "failures.csv"), "w", newline="", encoding="utf-8") as f:
        writer = csv.writer(f)
        writer.writerow(["document", "error"])
        writer.writerows(sorted(failures))
    for name, message in sorted(failures):
        print(f"dask_convert: {name}: {message}", file=sys.stderr)
    # The speed counts from the moment the workers are up.
    print(f"dask_convert: {count - len(failures)} converted, {len(failures)} failed, "
          f"{seconds:.2f} s after {started - start:.2f} s of start-up, "
          f"{count / seconds if seconds > 0 else 0:.1f} documents/s")
    return EXIT_FAILURE if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
