// The pattern field's syntax check for the flavours the page can compile
// itself (JavaScript, TypeScript): the page engine's message, reworded for
// people. The first rules are the wording of one engine family; the later ones
// carry the same meanings in JavaScriptCore's wording, which is the engine
// of the desktop program's web view. Matching ignores case for that reason.
import { lookupMessage as t } from '../i18n/catalog';

const RULES: [fragment: string, key: string][] = [
  ['Unterminated character class', 'ui.syntax.unclosedClass'],
  ['Unterminated group', 'ui.syntax.unclosedGroup'],
  ['Invalid group', 'ui.syntax.invalidGroup'],
  ['Nothing to repeat', 'ui.syntax.nothingToRepeat'],
  ['Lone quantifier brackets', 'ui.syntax.loneQuantifier'],
  ["Unmatched ')'", 'ui.syntax.unmatchedParen'],
  ['Invalid escape', 'ui.syntax.invalidEscape'],
  ['Invalid regular expression flags', 'ui.syntax.invalidFlags'],
  ['Range out of order in character class', 'ui.syntax.rangeOutOfOrder'],
  ['Duplicate capture group name', 'ui.syntax.duplicateName'],
  ['Invalid unicode escape', 'ui.syntax.invalidUnicodeEscape'],
  ['Unterminated parenthetical', 'ui.syntax.unclosedGroup'],
  // JavaScriptCore
  ['missing terminating ] for character class', 'ui.syntax.unclosedClass'],
  ['missing )', 'ui.syntax.unclosedGroup'],
  ['unmatched parentheses', 'ui.syntax.unmatchedParen'],
  ['unrecognized character after (?', 'ui.syntax.invalidGroup'],
  ['Invalid flags supplied', 'ui.syntax.invalidFlags'],
  ['duplicate group specifier name', 'ui.syntax.duplicateName'],
  ['invalid Unicode {} escape', 'ui.syntax.invalidUnicodeEscape'],
  ['invalid escaped character', 'ui.syntax.invalidEscape'],
];

/** The message shown for an engine's compile error text. */
export function syntaxMessage(engineMessage: string): string {
  const lower = engineMessage.toLowerCase();
  for (const [fragment, key] of RULES) {
    if (lower.includes(fragment.toLowerCase())) return t(key);
  }
  const colon = engineMessage.indexOf(': ');
  return colon >= 0 ? engineMessage.slice(colon + 2) : engineMessage;
}

/** Null when the pattern compiles, or when the flavour is not checked in the page. */
export function checkPatternSyntax(text: string, flags: readonly string[], flavor: string): string | null {
  if (text === '' || (flavor !== 'javascript' && flavor !== 'typescript')) return null;
  try {
    new RegExp(text, flags.join(''));
    return null;
  } catch (err) {
    return syntaxMessage(err instanceof Error ? err.message : String(err));
  }
}
