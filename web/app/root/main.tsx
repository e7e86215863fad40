import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import '../../styles/index.css';

function Application() {
  return <main className="h-full">Kov</main>;
}

const container = document.getElementById('root');
if (container) {
  createRoot(container).render(
    <StrictMode>
      <Application />
    </StrictMode>,
  );
}
