// Reading the clipboard for a button (not for a paste the user made: that
// arrives as a paste event with its text). WebKitGTK answers the page's
// asynchronous clipboard read only with text offered under a MIME type, and
// many X programs (terminals, xclip) offer theirs only as UTF8_STRING, so it
// reads an empty text there. WebKit's own paste command reads every text
// form; the desktop window lets the app's page run it, and the paste event
// it fires carries the text. Where the command is refused (a plain browser)
// no event comes, and the asynchronous read answers instead.

/** The clipboard's text; rejects when it cannot be read. */
export async function readClipboardText(): Promise<string> {
  let pasted: string | null = null;
  const take = (event: ClipboardEvent) => {
    pasted = event.clipboardData?.getData('text/plain') ?? '';
    // The text is the caller's: it goes into no field that has the focus.
    event.preventDefault();
    event.stopImmediatePropagation();
  };
  document.addEventListener('paste', take, true);
  try {
    if (typeof document.execCommand === 'function') document.execCommand('paste');
  } finally {
    document.removeEventListener('paste', take, true);
  }
  return pasted ?? navigator.clipboard.readText();
}
