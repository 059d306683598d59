// An engine's message of several lines (Rust's, Java's) marks the bad spot
// with a caret line under the pattern; the class `message-lines` (shell.css)
// shows it as written.

/** ' message-lines' for a message of several lines, to add to its element's classes; else ''. */
export function messageLines(text: string): string {
  return text.includes('\n') ? ' message-lines' : '';
}
