// The names of the engines that evaluate each flavour, as the engine pill
// shows them.
export const AUTHENTIC_LABELS: Readonly<Record<string, string>> = {
  ruby: 'Ruby/Onigmo',
  php: 'PHP/PCRE',
  python: 'CPython (sre)',
  perl: 'Perl 5 regex (regexec.c)',
  postgresql: 'PostgreSQL (Spencer ARE)',
  postgres: 'PostgreSQL (Spencer ARE)',
  mysql: 'MySQL (ICU)',
  dart: 'Dart (V8 Irregexp)',
  elixir: 'Erlang :re (libpcre2)',
  r: 'R gregexpr (perl=TRUE)',
  shell: 'POSIX (grep/sed)',
  java: 'java.util.regex',
  scala: 'java.util.regex',
  kotlin: 'java.util.regex',
  groovy: 'java.util.regex',
  clojure: 'java.util.regex',
  csharp: '.NET System.Text.RegularExpressions',
  swift: 'NSRegularExpression (ICU)',
  go: 'Go regexp (RE2)',
};

const JS_ENGINE = 'ECMAScript (JavaScriptCore)';
const RUST_ENGINE = 'Rust regex';
const BACKTRACK_ENGINE = 'fancy-regex (backtracking)';

export interface EngineLabel {
  label: string;
  authentic: boolean;
}

export function authenticLabel(flavor: string): string {
  return AUTHENTIC_LABELS[flavor] ?? flavor;
}

/** The engine that answers when the flavour's own engine program is not there. */
export function fallbackEngine(flavor: string): EngineLabel {
  switch (flavor) {
    case 'javascript':
    case 'typescript':
    case 'dart':
      return { label: JS_ENGINE, authentic: true };
    case 'rust':
      return { label: RUST_ENGINE, authentic: true };
    case 'go':
      return { label: RUST_ENGINE, authentic: false };
    case 'swift':
      return { label: BACKTRACK_ENGINE, authentic: false };
    default:
      return { label: 'PCRE2', authentic: false };
  }
}

export function engineLabelFor(flavor: string, programPresent: boolean): EngineLabel {
  return programPresent ? { label: authenticLabel(flavor), authentic: true } : fallbackEngine(flavor);
}
