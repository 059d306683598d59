// Names the engine that evaluates the current flavour, marked when it is the
// flavour's own. Asked afresh on every change of flavour (not through the
// availability cache), so an engine program installed since is seen.
import { useEffect, useState } from 'react';
import { engineLabelFor, fallbackEngine, type EngineLabel } from '../evaluation/engineLabels';
import { lookupMessage as t } from '../i18n/catalog';
import { invoke } from '../platform/native';
import { useInterfaceStore } from '../state/store';

async function programPresent(flavor: string): Promise<boolean> {
  try {
    const [available, enabled] = await Promise.all([
      invoke<boolean>('engine_available_for_flavor', { flavor }),
      invoke<boolean>('engine_enabled_for_flavor', { flavor }),
    ]);
    return available === true && enabled === true;
  } catch {
    return false;
  }
}

export function EnginePill() {
  const flavor = useInterfaceStore((s) => s.regex.flavor);
  const [engine, setEngine] = useState<EngineLabel>(() => fallbackEngine(flavor));

  useEffect(() => {
    let current = true;
    void programPresent(flavor).then((present) => {
      if (current) setEngine(engineLabelFor(flavor, present));
    });
    return () => {
      current = false;
    };
  }, [flavor]);

  const title = engine.authentic
    ? t('ui.engine.authenticTitle', { label: engine.label })
    : t('ui.engine.usesTitle', { label: engine.label });
  return (
    <span
      className={`engine-pill${engine.authentic ? ' engine-pill-authentic' : ''}`}
      role="status"
      aria-label={t('ui.engine.aria')}
      title={title}
    >
      {engine.authentic ? `⚡ ${engine.label}` : engine.label}
    </span>
  );
}
