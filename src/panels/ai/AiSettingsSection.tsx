// The AI section of the settings overlay: provider, API key (kept in the
// keychain, never in page storage), Qwen region and workspace, model with a
// live list, and the base URL of local and custom servers.
import { useEffect, useRef, useState } from 'react';
import { lookupMessage as t } from '../../i18n/catalog';
import { fetchModelList } from '../../ai/models';
import { PROVIDERS, QWEN_REGIONS, providerInfo, type QwenRegion } from '../../ai/providers';
import { useInterfaceStore } from '../../state/store';
import './ai.css';

const noAuto = { autoCorrect: 'off', autoCapitalize: 'off', spellCheck: false } as const;

export function AiSettingsSection() {
  const provider = useInterfaceStore((s) => s.aiProvider);
  const record = useInterfaceStore((s) => s.providerSettings[s.aiProvider]);
  const info = providerInfo(provider);
  const st = useInterfaceStore.getState;
  const [model, setModel] = useState(record?.model ?? '');
  const [apiKey, setApiKey] = useState(record?.apiKey ?? '');
  const [baseUrl, setBaseUrl] = useState(record?.baseUrl ?? '');
  const [region, setRegion] = useState<QwenRegion>(record?.qwenRegion ?? 'intl');
  const [workspace, setWorkspace] = useState(record?.qwenWorkspaceId ?? '');
  const [showKey, setShowKey] = useState(false);
  const [models, setModels] = useState<string[]>([]);
  const [fetching, setFetching] = useState(false);
  const abort = useRef<AbortController | null>(null);

  // The text fields save when they lose the focus. Closing the settings with
  // Escape removes a field without a blur, so what was typed last is saved
  // when the section goes away.
  const typed = useRef({ provider, apiKey, model, baseUrl });
  typed.current = { provider, apiKey, model, baseUrl };
  useEffect(() => () => {
    const last = typed.current;
    const saved = st().providerSettings[last.provider];
    if ((saved?.apiKey ?? '') !== last.apiKey) st().setProviderApiKey(last.provider, last.apiKey);
    if ((saved?.model ?? '') !== last.model) st().setProviderModel(last.provider, last.model);
    if ((saved?.baseUrl ?? '') !== last.baseUrl) st().setProviderBaseUrl(last.provider, last.baseUrl);
  }, []); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => {
    setModel(record?.model ?? '');
    setApiKey(record?.apiKey ?? '');
    setBaseUrl(record?.baseUrl ?? '');
    setRegion(record?.qwenRegion ?? 'intl');
    setWorkspace(record?.qwenWorkspaceId ?? '');
    setModels([]);
  }, [provider]); // eslint-disable-line react-hooks/exhaustive-deps

  const refetch = (key: string, base: string) => {
    abort.current?.abort();
    const controller = new AbortController();
    abort.current = controller;
    setFetching(true);
    const url = info?.local && base === '' ? info.defaultBaseUrl : base;
    const rec = st().providerSettings[provider];
    fetchModelList(provider, key, url, controller.signal, rec?.qwenRegion, rec?.qwenWorkspaceId)
      .then((list) => {
        if (controller.signal.aborted) return;
        setModels(list);
        setFetching(false);
        if (list.length > 0 && (st().providerSettings[provider]?.model ?? '') === '') {
          setModel(list[0]);
          st().setProviderModel(provider, list[0]);
        }
      })
      .catch(() => {
        if (!controller.signal.aborted) setFetching(false);
      });
  };

  useEffect(() => {
    refetch(record?.apiKey ?? '', record?.baseUrl ?? '');
    return () => abort.current?.abort();
  }, [provider, record?.apiKey, record?.baseUrl, record?.qwenRegion, record?.qwenWorkspaceId]); // eslint-disable-line react-hooks/exhaustive-deps

  const label = info?.label ?? provider;
  const selectValue = model || info?.settingsModel || '';
  const options = models.includes(selectValue) ? models : [selectValue, ...models];
  let modelHint = t('ui.settings.ai.modelHint');
  if (fetching) modelHint = t('ui.settings.ai.fetching');
  else if (models.length > 0) modelHint = t('ui.settings.ai.modelsAvailable', { count: models.length });

  return (
    <section className="settings-section ai-settings" aria-labelledby="settings-ai-title">
      <h3 id="settings-ai-title" className="settings-section-title">{t('ui.settings.ai.title')}</h3>
      <p className="settings-section-desc">{t('ui.settings.ai.desc')}</p>

      <div className="ai-settings-row">
        <label className="ai-settings-label" htmlFor="ai-provider">{t('ui.settings.ai.provider')}</label>
        <div className="ai-settings-field">
          <select id="ai-provider" value={provider} onChange={(e) => st().setAiProvider(e.target.value)}>
            {PROVIDERS.map((p) => <option key={p.id} value={p.id}>{p.label}</option>)}
          </select>
        </div>
        <span className="ai-settings-hint">{t('ui.settings.ai.providerHint')}</span>
      </div>

      {!info?.local && (
        <div className="ai-settings-row">
          <label className="ai-settings-label" htmlFor="ai-key">{t('ui.settings.ai.apiKey')}</label>
          <div className="ai-settings-field">
            <input id="ai-key" type={showKey ? 'text' : 'password'} value={apiKey} autoComplete="off" {...noAuto}
              placeholder={t('ui.settings.ai.apiKeyPlaceholder')}
              onChange={(e) => setApiKey(e.target.value)}
              onBlur={() => {
                st().setProviderApiKey(provider, apiKey);
                if (apiKey !== '') refetch(apiKey, baseUrl);
              }} />
            <button type="button" className="btn" aria-label={t(showKey ? 'ui.settings.ai.hideAria' : 'ui.settings.ai.showAria')}
              onClick={() => setShowKey(!showKey)}>
              {t(showKey ? 'ui.settings.ai.hide' : 'ui.settings.ai.show')}
            </button>
          </div>
          <span className="ai-settings-hint">{t('ui.settings.ai.apiKeyHint', { provider: label })}</span>
        </div>
      )}

      {provider === 'qwen' && (
        <div className="ai-settings-row">
          <label className="ai-settings-label" htmlFor="ai-region">{t('ui.settings.ai.region')}</label>
          <div className="ai-settings-field">
            <select id="ai-region" value={region} onChange={(e) => {
              const next = e.target.value as QwenRegion;
              setRegion(next);
              st().setProviderQwenRegion(provider, next);
              setBaseUrl('');
              if (next !== 'eu') {
                setWorkspace('');
                st().setProviderQwenWorkspaceId(provider, '');
              }
            }}>
              {QWEN_REGIONS.map((r) => <option key={r.id} value={r.id}>{r.label}</option>)}
            </select>
          </div>
          <span className="ai-settings-hint">{t('ui.settings.ai.regionHint')}</span>
        </div>
      )}

      {provider === 'qwen' && region === 'eu' && (
        <div className="ai-settings-row">
          <label className="ai-settings-label" htmlFor="ai-workspace">{t('ui.settings.ai.workspaceId')}</label>
          <div className="ai-settings-field">
            <input id="ai-workspace" value={workspace} placeholder="ws-a1b2c3d4e5f6g7h8" {...noAuto}
              onChange={(e) => {
                setWorkspace(e.target.value);
                st().setProviderQwenWorkspaceId(provider, e.target.value);
              }} />
          </div>
          <span className="ai-settings-hint">{t('ui.settings.ai.workspaceIdHint')}</span>
        </div>
      )}

      <div className="ai-settings-row">
        <label className="ai-settings-label" htmlFor="ai-model">{t('ui.settings.ai.model')}</label>
        <div className="ai-settings-field">
          {models.length > 0 ? (
            <select id="ai-model" value={selectValue} onChange={(e) => {
              setModel(e.target.value);
              st().setProviderModel(provider, e.target.value);
            }}>
              {options.map((m) => <option key={m || '-'} value={m}>{m || t('ui.settings.ai.selectModel')}</option>)}
            </select>
          ) : (
            <input id="ai-model" value={model} placeholder={info?.settingsModel ?? ''} {...noAuto}
              onChange={(e) => setModel(e.target.value)}
              onBlur={() => st().setProviderModel(provider, model)} />
          )}
        </div>
        <span className="ai-settings-hint">{modelHint}</span>
      </div>

      {(info?.local || provider === 'custom') && (
        <div className="ai-settings-row">
          <label className="ai-settings-label" htmlFor="ai-base">{t('ui.settings.ai.baseUrl')}</label>
          <div className="ai-settings-field">
            <input id="ai-base" value={baseUrl} placeholder={info?.defaultBaseUrl ?? ''} {...noAuto}
              onChange={(e) => setBaseUrl(e.target.value)}
              onBlur={() => {
                st().setProviderBaseUrl(provider, baseUrl);
                refetch(apiKey, baseUrl);
              }} />
          </div>
          <span className="ai-settings-hint">
            {info?.local ? t('ui.settings.ai.baseUrlLocalHint', { provider: label }) : t('ui.settings.ai.baseUrlCustomHint')}
          </span>
          {info?.local && (
            <span className="ai-status">
              {fetching
                ? t('ui.settings.ai.checking')
                : models.length > 0
                  ? t('ui.settings.ai.serverActive', { count: models.length, plural: models.length === 1 ? '' : 's' })
                  : baseUrl !== '' ? t('ui.settings.ai.serverDown') : ''}
            </span>
          )}
        </div>
      )}
    </section>
  );
}
