#!/usr/bin/env python3
"""Makes the page one file: the page's template with its scripts written into it, the machine's
worker (the module's JavaScript and machine_worker.js) and its WebAssembly, deflated (zlib's
format, as the browser's DecompressionStream('deflate') reads it, made by zopfli: 4% smaller
than zlib's best) and in base64. Base64 text of the plain module would gzip to half again its
deflated size.

    inline_page.py PAGE_FOLDER MODULE.js MODULE.wasm OUT.html
"""
import base64
import pathlib
import re
import subprocess
import sys


def inline_script(name, source):
    # Inside <script> the text ends at the first "</script", whatever the script means there.
    if re.search(r"</script", source, re.IGNORECASE):
        sys.exit(f"inline_page: {name} holds '</script' and cannot be inlined")
    return source


def deflated(path):
    try:
        return subprocess.run(["zopfli", "--zlib", "-c", str(path)], check=True,
                              capture_output=True).stdout
    except FileNotFoundError:
        sys.exit("inline_page: zopfli is missing (scripts/install-deps)")


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__.strip())
    page, module_js, module_wasm, out = (pathlib.Path(a) for a in sys.argv[1:])
    parts = {
        "@CARD_PROCESSOR@": inline_script("card_processor.js", (page / "card_processor.js").read_text()),
        "@WASM_BASE64@": base64.b64encode(deflated(module_wasm)).decode("ascii"),
        "@LOADER@": inline_script("loader.js", (page / "loader.js").read_text()),
        "@PNG@": inline_script("png.js", (page / "png.js").read_text()),
        "@WORKER@": inline_script(
            "the worker", module_js.read_text() + "\n" + (page / "machine_worker.js").read_text()),
        "@PAGE@": inline_script("page.js", (page / "page.js").read_text()),
    }
    html = (page / "veldrin.html").read_text()
    # One pass, so that nothing inlined is taken for a placeholder.
    pattern = re.compile("|".join(re.escape(k) for k in parts))
    found = set(pattern.findall(html))
    missing = set(parts) - found
    if missing:
        sys.exit(f"inline_page: the template lacks {', '.join(sorted(missing))}")
    html = pattern.sub(lambda m: parts[m.group(0)], html)
    out.parent.mkdir(parents=True, exist_ok=True)
    temporary = out.with_suffix(".tmp")
    temporary.write_text(html)
    temporary.replace(out)


if __name__ == "__main__":
    main()
