// Pure helpers of the file search panel: how a folder, a hit's path, a count
// and a failure read.
import { NativeCallError } from '../../platform/native';

/** The most the native search returns; a count this high may be incomplete. */
export const GREP_RESULT_LIMIT = 200;

export interface GrepResult {
  file: string;
  line: number;
  content: string;
}

/** The folder's last path component ("/" alone stays "/"). */
export function lastComponent(folder: string): string {
  const parts = folder.split('/').filter((p) => p !== '');
  return parts.length > 0 ? parts[parts.length - 1] : folder;
}

/**
 * A hit's path below the chosen folder. The native side names hits below the
 * folder as it was chosen (even when reached through a link); a path that
 * does not start with it is shown whole rather than cut wrongly.
 */
export function relativePath(file: string, folder: string): string {
  const base = folder.length > 1 ? folder.replace(/\/+$/, '') : folder;
  const prefix = base.endsWith('/') ? base : `${base}/`;
  return file.startsWith(prefix) ? file.slice(prefix.length) : file;
}

/** "+" once the result limit was reached, since the search stopped there. */
export function countPlus(count: number): string {
  return count >= GREP_RESULT_LIMIT ? '+' : '';
}

/**
 * The failure's text: the message a RegexError or a plain message carries
 * (an engine's may run over several lines), never an object's default text.
 */
export function failureMessage(err: unknown): string {
  const value = err instanceof NativeCallError ? err.failure : err;
  if (typeof value === 'string') return value;
  if (value instanceof Error) return value.message;
  if (typeof value === 'object' && value !== null) {
    const message = (value as { message?: unknown }).message;
    if (typeof message === 'string' && message !== '') return message;
    return JSON.stringify(value);
  }
  return String(value);
}
