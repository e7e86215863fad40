import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { QueryClientProvider } from '@tanstack/react-query';
import { createQueryClient } from '../../api';
import { AuthController } from '../session';
import { AppRoot } from './AppRoot';
import '../../styles/index.css';

// One server-state cache for the page's whole life. The auth store has already
// taken its first state (sign-in return or browser storage) when this module runs.
const queryClient = createQueryClient();

const container = document.getElementById('root');
if (container) {
  createRoot(container).render(
    <StrictMode>
      <QueryClientProvider client={queryClient}>
        <AuthController>
          <AppRoot />
        </AuthController>
      </QueryClientProvider>
    </StrictMode>,
  );
}
