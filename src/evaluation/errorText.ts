// One line of text for a failed test or replace, worded per failure kind.
// A RegexError is trusted only when its kind is known and every field has
// the right type; anything else is classed by the words in its message.
import { lookupMessage as t } from '../i18n/catalog';
import { NativeCallError } from '../platform/native';

type Fields = Record<string, unknown>;

const text = (v: unknown): v is string => typeof v === 'string';
const count = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const megabytes = (bytes: number): string => String(Math.floor(bytes / 1_000_000));

/** The text of a recognised RegexError, or null when the value is not one. */
function regexErrorText(e: Fields, flavor: string): string | null {
  switch (e.kind) {
    case 'InvalidPattern':
      return text(e.message) ? t('ui.engineError.invalidPattern', { flavor, message: e.message }) : null;
    case 'EngineNotSupported':
      if (e.construct !== undefined && e.construct !== null && !text(e.construct)) return null;
      return text(e.construct) && e.construct !== ''
        ? t('ui.engineError.notSupported', { flavor, construct: e.construct })
        : t('ui.engineError.notSupportedBare', { flavor });
    case 'InputTooLarge':
      return count(e.got_bytes) && count(e.limit_bytes)
        ? t('ui.engineError.inputTooLarge', { flavor, got: megabytes(e.got_bytes), limit: megabytes(e.limit_bytes) })
        : null;
    case 'OutputTooLarge':
      return count(e.limit_bytes) ? t('ui.engineError.outputTooLarge', { flavor, limit: megabytes(e.limit_bytes) }) : null;
    case 'SafetyLimitExceeded':
      return text(e.what) && count(e.limit)
        ? t('ui.engineError.safetyLimit', { flavor, what: e.what.toLowerCase(), limit: String(e.limit) })
        : null;
    case 'Timeout':
      return text(e.engine) ? t('ui.engineError.timeout', { flavor, engine: e.engine }) : null;
    case 'Sidecar':
      return text(e.engine) && text(e.message) ? t('ui.engineError.sidecar', { flavor, engine: e.engine, message: e.message }) : null;
    case 'Other':
      return text(e.message) ? t('ui.engineError.other', { flavor, message: e.message }) : null;
    default:
      return null;
  }
}

function failureValue(failure: unknown): unknown {
  return failure instanceof NativeCallError ? failure.failure : failure;
}

function messageOf(value: unknown): string {
  if (typeof value === 'string') return value;
  if (value instanceof Error) return value.message;
  if (typeof value === 'object' && value !== null && text((value as Fields).message)) return (value as Fields).message as string;
  return '';
}

const CLASSES: [words: string[], key: string][] = [
  [['timeout', 'timed out', 'deadline'], 'ui.engineError.classTimeout'],
  [['parse', 'invalid', 'syntax', 'unclosed', 'unrecognized'], 'ui.engineError.classParse'],
  [['too large', 'too long', 'limit'], 'ui.engineError.classLimit'],
];

/** The line shown for a failed evaluation of `flavor`. */
export function engineErrorText(failure: unknown, flavor: string): string {
  const value = failureValue(failure);
  if (typeof value === 'object' && value !== null && !(value instanceof Error)) {
    const known = regexErrorText(value as Fields, flavor);
    if (known !== null) return known;
  }
  const message = messageOf(value);
  if (message === '') return t('ui.engineError.unexpected', { flavor });
  const lower = message.toLowerCase();
  for (const [words, key] of CLASSES) {
    if (words.some((w) => lower.includes(w))) return t(key, { flavor, text: message });
  }
  return t('ui.engineError.classRuntime', { flavor, text: message });
}
