// Gives the tree below it the current language. The whole tree is rebuilt
// when the language or the user's translations change, so every label is
// looked up again.
import { Fragment, useEffect, type ReactNode } from 'react';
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

  useEffect(() => {
    void syncMenuStrings(locale);
  }, [locale, version]);

  return (
    <IntlProvider locale={locale} defaultLocale="en" messages={currentCatalogs[locale]} onError={() => {}}>
      <Fragment key={`${locale}:${version}`}>{children}</Fragment>
    </IntlProvider>
  );
}
