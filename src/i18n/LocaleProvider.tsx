// Gives the tree below it the current language. The whole tree is rebuilt
// when the language or the user's translations change, so every label is
// looked up again.
import { Fragment, useEffect, useRef, type ReactNode } from 'react';
import { IntlProvider } from 'react-intl';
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

  // The rebuilt tree has new elements: the one that had the focus (the
  // language list the user is moving through) takes it again by its id, or
  // the focus would fall to the top of the dialog or the page.
  const built = useRef(tree);
  const focusedId = useRef<string | null>(null);
  if (built.current !== tree) {
    built.current = tree;
    const el = typeof document === 'undefined' ? null : document.activeElement;
    focusedId.current = el instanceof HTMLElement && el.id !== '' ? el.id : null;
  }

  useEffect(() => {
    void syncMenuStrings(locale);
    const id = focusedId.current;
    focusedId.current = null;
    if (id !== null) document.getElementById(id)?.focus({ preventScroll: true });
  }, [locale, version]);

  return (
    <IntlProvider locale={locale} defaultLocale="en" messages={currentCatalogs[locale]} onError={() => {}}>
      <Fragment key={tree}>{children}</Fragment>
    </IntlProvider>
  );
}
