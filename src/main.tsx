import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './theme/tokens.css';
import './theme/fonts.css';
import './shell/shell.css';
import { AppRoot } from './shell/AppRoot';
import { bootInterface } from './shell/boot';
import { registerDictationRecorder } from './dictation/register';

registerDictationRecorder();

void bootInterface().finally(() => {
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <AppRoot />
    </StrictMode>,
  );
});
