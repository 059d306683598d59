// Gives the tree below it the current language. The whole tree is rebuilt
// when the language or the user's translations change, so every label is
// looked up again.
import { Fragment, useEffect, useRef, type ReactNode } from 'react';
import { IntlProvider } from 'react-intl';
import { findMarked, focusMark, type FocusMark } from '../shell/focus';
import { currentCatalogs, getCatalogLocale, setCatalogLocale, type Locale } from './catalog';
import { syncMenuStrings } from './menuStrings';

interface Props {
  locale: Locale;
  version: number;
  children: ReactNode;
}

export function LocaleProvider({ locale, version, children }: Props) {
  if (getCatalogLocale() !== locale) setCatalogLocale(locale);
  const tree = `${locale}:${version}`;

  // The rebuilt tree has new elements: the one that stands where the focused
  // one stood (the language list the user is moving through) takes the focus
  // again, or it would fall to the top of the dialog or the page.
  const built = useRef(tree);
  const focused = useRef<FocusMark | null>(null);
  if (built.current !== tree) {
    built.current = tree;
    focused.current = typeof document === 'undefined' ? null : focusMark(document.activeElement);
  }

  useEffect(() => {
    void syncMenuStrings(locale);
    const mark = focused.current;
    focused.current = null;
    if (mark) findMarked(mark)?.focus({ preventScroll: true });
  }, [locale, version]);

  return (
    <IntlProvider locale={locale} defaultLocale="en" messages={currentCatalogs[locale]} onError={() => {}}>
      <Fragment key={tree}>{children}</Fragment>
    </IntlProvider>
  );
}
