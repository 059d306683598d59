// Reading a pasted pattern: the literal form /body/flags brings its own flags.
import { stripVerbose } from '../model/parser';

export interface PastedPattern {
  body: string;
  flags: string[];
}

const ANY_LETTERS = /^\/(.+)\/([a-zA-Z]*)$/s;
const JS_LETTERS = /^\/(.+)\/([gimsux]*)$/s;

/**
 * The body and flags of a slash-delimited pattern, or null for any other
 * text. Without letters the current flags stay; with x the body is stripped
 * of its whitespace and comments.
 */
export function readSlashPattern(text: string, currentFlags: readonly string[], strict: boolean): PastedPattern | null {
  const m = (strict ? JS_LETTERS : ANY_LETTERS).exec(text);
  if (!m) return null;
  const flags = m[2] !== '' ? [...m[2]] : [...currentFlags];
  return { body: flags.includes('x') ? stripVerbose(m[1]) : m[1], flags };
}

/**
 * The pattern as a slash-delimited literal, /body/flags, as the flavours
 * that write it so take it: a `/` of the pattern not already escaped is
 * escaped, or the literal would end there. With `quoting` (a flavour that
 * reads \Q…\E), a `/` inside a quoted stretch closes the quote around its
 * escape, since a backslash there would be quoted text.
 */
export function slashLiteral(body: string, flags: readonly string[], quoting = false): string {
  let out = '';
  let quoted = false;
  for (let i = 0; i < body.length; i++) {
    const c = body[i];
    if (quoted) {
      if (body.startsWith('\\E', i)) {
        out += '\\E';
        quoted = false;
        i++;
      } else {
        out += c === '/' ? '\\E\\/\\Q' : c;
      }
    } else if (c === '\\') {
      const next = body[i + 1] ?? '';
      if (quoting && next === 'Q') quoted = true;
      out += c + next;
      i++;
    } else {
      out += c === '/' ? '\\/' : c;
    }
  }
  return `/${out}/${flags.join('')}`;
}

/** The deep link that opens this pattern in the application. */
export function deepLink(fields: {
  pattern: string;
  flags: readonly string[];
  flavor: string;
  testText: string;
  fileUri?: string;
  range?: unknown;
}): string {
  const params = new URLSearchParams();
  params.set('pattern', fields.pattern);
  params.set('flags', fields.flags.join(''));
  if (fields.flavor !== 'javascript') params.set('flavor', fields.flavor);
  if (fields.testText !== '') params.set('testText', fields.testText);
  if (fields.fileUri) params.set('fileUri', fields.fileUri);
  if (fields.range !== undefined && fields.range !== null) params.set('range', JSON.stringify(fields.range));
  return `tavelbrook://open?${params.toString()}`;
}
